#include "batch_socket.h"

namespace flood
{
basics::Result<BatchSocket> BatchSocket::Open()
{
	return basics::Error{"--batch above 1 needs a system call that sends many datagrams from chosen source addresses "
						 "at once (Linux's sendmmsg); this system has none: leave --batch at 1"};
}

BatchSocket::BatchSocket(int handle) : m_handle(handle) {}

BatchSocket::BatchSocket(BatchSocket &&other) noexcept : m_handle(other.m_handle)
{
	other.m_handle = -1;
}

BatchSocket &BatchSocket::operator=(BatchSocket &&other) noexcept
{
	m_handle = other.m_handle;
	other.m_handle = -1;
	return *this;
}

BatchSocket::~BatchSocket() = default;

basics::Result<int> BatchSocket::Send(udp::Endpoint, const std::uint32_t *, const std::string_view *, int)
{
	return basics::Error{"no batch socket on this system"};
}
} // namespace flood
