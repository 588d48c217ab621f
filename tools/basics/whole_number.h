// A number typed as text, for command lines and console commands: the whole text must be
// the number, in decimal, with nothing before or after it.
#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace basics
{
template <typename T>
std::optional<T> ParseWholeNumber(
	std::string_view text, T min = std::numeric_limits<T>::min(), T max = std::numeric_limits<T>::max())
{
	T value{};
	const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
	if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
		return std::nullopt;
	return value;
}
} // namespace basics
