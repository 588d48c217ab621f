// While the object lives, a process that may write any file whatever its permissions (root
// on Linux) gives that power up, so that a file without write permission stays unwritten
// for it too. Elsewhere the permissions hold anyway and the object does nothing.
#pragma once

#if defined(_WIN32)
class WithoutWriteOverride
{
public:
	WithoutWriteOverride() {}
	~WithoutWriteOverride() {}
	WithoutWriteOverride(const WithoutWriteOverride &) = delete;
	WithoutWriteOverride &operator=(const WithoutWriteOverride &) = delete;
};
#else
#include <unistd.h>

#include <gtest/gtest.h>

class WithoutWriteOverride
{
public:
	// Runs as the unprivileged user "nobody" until destroyed.
	WithoutWriteOverride() : m_bDropped(geteuid() == 0 && seteuid(kNobody) == 0) {}
	~WithoutWriteOverride()
	{
		if (m_bDropped)
		{
			EXPECT_EQ(seteuid(0), 0);
		}
	}
	WithoutWriteOverride(const WithoutWriteOverride &) = delete;
	WithoutWriteOverride &operator=(const WithoutWriteOverride &) = delete;

private:
	static constexpr uid_t kNobody = 65534;
	bool m_bDropped;
};
#endif
