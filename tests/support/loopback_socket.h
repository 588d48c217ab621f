// Real UDP sockets on loopback and the system's view of their filters, for the kernel
// shield's tests of both modules.
#pragma once

#include <linux/filter.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_shield.h"

using Program = std::vector<sock_filter>;

// A socket of one family and type, bound to a free port on loopback, non-blocking.
class LoopbackSocket
{
public:
	explicit LoopbackSocket(int family, int type = SOCK_DGRAM)
	{
		fd = socket(family, type | SOCK_NONBLOCK, 0);
		EXPECT_GE(fd, 0) << std::strerror(errno);
		std::memset(&address, 0, sizeof(address));
		if (family == AF_INET6)
		{
			sockaddr_in6 &v6 = reinterpret_cast<sockaddr_in6 &>(address);
			v6.sin6_family = AF_INET6;
			v6.sin6_addr = in6addr_loopback;
		}
		else
		{
			sockaddr_in &v4 = reinterpret_cast<sockaddr_in &>(address);
			v4.sin_family = AF_INET;
			v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		}
		length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
		EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), length), 0) << std::strerror(errno);
		getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
	}
	~LoopbackSocket()
	{
		if (fd >= 0)
			close(fd);
	}
	LoopbackSocket(const LoopbackSocket &) = delete;
	LoopbackSocket &operator=(const LoopbackSocket &) = delete;

	void SendTo(const LoopbackSocket &target, const std::string &payload) const
	{
		ASSERT_EQ(sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&target.address),
					  target.length),
			static_cast<ssize_t>(payload.size()))
			<< std::strerror(errno);
	}
	void SendEmpty(const LoopbackSocket &target, int count) const
	{
		for (int i = 0; i < count; ++i)
			SendTo(target, "");
	}

	int fd = -1;
	sockaddr_storage address;
	socklen_t length = 0;
};

inline unsigned int Drops(int fd)
{
	unsigned int info[SK_MEMINFO_VARS] = {};
	socklen_t size = sizeof(info);
	EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &size), 0) << std::strerror(errno);
	return info[SK_MEMINFO_DROPS];
}

// The classic program on fd, as the system reports it; empty when there is none. Room for
// the longest program a socket takes.
inline Program FilterOn(int fd)
{
	Program program(BPF_MAXINSNS);
	socklen_t length = static_cast<socklen_t>(program.size());
	EXPECT_EQ(getsockopt(fd, SOL_SOCKET, SO_GET_FILTER, program.data(), &length), 0) << std::strerror(errno);
	program.resize(length);
	return program;
}

inline void Attach(int fd, const Program &program)
{
	sock_fprog fprog{static_cast<unsigned short>(program.size()), const_cast<sock_filter *>(program.data())};
	ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof(fprog)), 0) << std::strerror(errno);
}

inline void Lock(int fd)
{
	const int on = 1;
	ASSERT_EQ(setsockopt(fd, SOL_SOCKET, SO_LOCK_FILTER, &on, sizeof(on)), 0) << std::strerror(errno);
}

// N of the shield program on fd; 0 without one.
inline unsigned int SampleOn(int fd)
{
	return CKernelShield::SampleOn(fd);
}

inline bool CarriesShield(int fd)
{
	return SampleOn(fd) != 0;
}

inline bool SameProgram(const Program &a, const Program &b)
{
	return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(sock_filter)) == 0;
}

// Waits a few seconds at most for what the system still has on its way to arrive.
inline bool Eventually(const std::function<bool()> &done)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!done())
	{
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}
