// The outcome of a set-up step that can fail: a value, or the reason in words. The console
// turns a reason into one error line; start-up turns it into a message and an exit code.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace testbed
{
struct Error
{
	std::string message;
};

template <typename T>
class [[nodiscard]] Result
{
public:
	Result(T value) : m_outcome(std::move(value)) {}
	Result(Error error) : m_outcome(std::move(error)) {}

	bool Ok() const { return std::holds_alternative<T>(m_outcome); }
	T &Value() { return std::get<T>(m_outcome); }
	const T &Value() const { return std::get<T>(m_outcome); }
	const std::string &ErrorMessage() const { return std::get<Error>(m_outcome).message; }

private:
	std::variant<T, Error> m_outcome;
};
} // namespace testbed
