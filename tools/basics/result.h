// The outcome of a step that can fail: a value, or the reason in words. Each caller turns a
// reason into its own convention at the edge: an error line, a message and an exit code.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace basics
{
struct Error
{
	std::string message;
};

template <typename T> class [[nodiscard]] Result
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

// A step that yields nothing but can fail.
template <> class [[nodiscard]] Result<void>
{
public:
	Result() = default;
	Result(Error error) : m_failed(true), m_error(std::move(error)) {}

	bool Ok() const { return !m_failed; }
	const std::string &ErrorMessage() const { return m_error.message; }

private:
	bool m_failed = false;
	Error m_error;
};
} // namespace basics
