#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "batch_socket.h"
#include "sockaddr_ipv4.h"

namespace flood
{
namespace
{
// What one datagram needs beside its bytes and its message record: its one buffer, the
// destination and the control block that names its source address (IP_PKTINFO).
struct Record
{
	iovec buffer;
	sockaddr_in destination;
	alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
};

std::string LastError(const char *what)
{
	return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

basics::Result<BatchSocket> BatchSocket::Open()
{
	const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
	if (handle < 0)
		return basics::Error{LastError("socket")};
	// Bound to loopback: each datagram's own source address is set in its control block.
	sockaddr_in local = udp::ToSockaddr({udp::MakeAddress(127, 0, 0, 1), 0});
	if (::bind(handle, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0)
	{
		basics::Error error{LastError("bind 127.0.0.1:0")};
		::close(handle);
		return error;
	}
	return BatchSocket(handle);
}

BatchSocket::BatchSocket(int handle) : m_handle(handle), m_records(sizeof(Record) * kMostPerCall) {}

BatchSocket::BatchSocket(BatchSocket &&other) noexcept : m_handle(other.m_handle), m_records(std::move(other.m_records))
{
	other.m_handle = -1;
}

BatchSocket &BatchSocket::operator=(BatchSocket &&other) noexcept
{
	if (this != &other)
	{
		if (m_handle >= 0)
			::close(m_handle);
		m_handle = other.m_handle;
		m_records = std::move(other.m_records);
		other.m_handle = -1;
	}
	return *this;
}

BatchSocket::~BatchSocket()
{
	if (m_handle >= 0)
		::close(m_handle);
}

basics::Result<int> BatchSocket::Send(
	udp::Endpoint destination, const std::uint32_t *sources, const std::string_view *payloads, int count)
{
	if (count < 1 || count > kMostPerCall)
		return basics::Error{"a batch holds 1 to " + std::to_string(kMostPerCall) + " datagrams"};
	Record *records = reinterpret_cast<Record *>(m_records.data());
	mmsghdr messages[kMostPerCall];
	for (int k = 0; k < count; ++k)
	{
		Record &record = records[k];
		record.destination = udp::ToSockaddr(destination);
		record.buffer.iov_base = const_cast<char *>(payloads[k].data());
		record.buffer.iov_len = payloads[k].size();
		std::memset(record.control, 0, sizeof(record.control));
		msghdr &header = messages[k].msg_hdr;
		header = msghdr{};
		header.msg_name = &record.destination;
		header.msg_namelen = sizeof(record.destination);
		header.msg_iov = &record.buffer;
		header.msg_iovlen = 1;
		header.msg_control = record.control;
		header.msg_controllen = sizeof(record.control);
		cmsghdr *control = CMSG_FIRSTHDR(&header);
		control->cmsg_level = IPPROTO_IP;
		control->cmsg_type = IP_PKTINFO;
		control->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
		in_pktinfo info{};
		info.ipi_spec_dst.s_addr = htonl(sources[k]);
		std::memcpy(CMSG_DATA(control), &info, sizeof(info));
		messages[k].msg_len = 0;
	}
	const int sent = ::sendmmsg(m_handle, messages, static_cast<unsigned>(count), 0);
	if (sent < 0)
		return basics::Error{LastError("sendmmsg")};
	return sent;
}
} // namespace flood
