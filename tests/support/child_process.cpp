/*
 * Runs a program on two pipes: a reader thread gathers its output into m_text under m_mutex, while
 * the caller writes input, waits for text and collects the exit code. m_changed wakes waiters on
 * new text or end of output. Once m_exitCode is set the child has been reaped, so its pid must not
 * be used again.
 */
#include "child_process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string> &argv, std::string &error)
{
	int input[2];
	int output[2];
	// O_CLOEXEC keeps the parent's pipe ends out of the child, which would otherwise hold its own
	// input open; the dup2 copies lose the flag.
	if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
	{
		error = std::string("pipe: ") + std::strerror(errno);
		return nullptr;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, input[0], 0);
	posix_spawn_file_actions_adddup2(&actions, output[1], 1);
	posix_spawn_file_actions_adddup2(&actions, output[1], 2);
	std::vector<char *> args;
	for (const std::string &arg : argv)
		args.push_back(const_cast<char *>(arg.c_str()));
	args.push_back(nullptr);
	pid_t pid = 0;
	const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	// With a write end still open here, the reader would never see end of file.
	close(input[0]);
	close(output[1]);
	if (spawned != 0)
	{
		close(input[1]);
		close(output[0]);
		error = "cannot start " + argv[0] + ": " + std::strerror(spawned);
		return nullptr;
	}
	return std::unique_ptr<ChildProcess>(new ChildProcess(pid, input[1], output[0]));
}

ChildProcess::ChildProcess(pid_t pid, int input, int output) : m_pid(pid), m_input(input), m_output(output)
{
	m_reader = std::thread([this] { ReadOutput(); });
}

ChildProcess::~ChildProcess()
{
	// End of input lets a child that reads until then exit by itself before the kill.
	CloseInput();
	if (!m_exitCode && !Wait(std::chrono::seconds(10)))
		Kill();
	// A helper the child started may hold the pipe open; its end is not waited for long.
	{
		std::unique_lock<std::mutex> lock(m_mutex);
		m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_outputClosed; });
		m_stop = true;
	}
	// Joined before the close, so the thread never polls a closed or reused descriptor.
	m_reader.join();
	close(m_output);
}

void ChildProcess::ReadOutput()
{
	char buffer[65536];
	for (;;)
	{
		pollfd ready{m_output, POLLIN, 0};
		// The 100 ms limit lets the thread notice m_stop while the pipe stays silent.
		if (poll(&ready, 1, 100) == 0)
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			if (m_stop)
				return;
			continue;
		}
		const ssize_t got = read(m_output, buffer, sizeof(buffer));
		if (got < 0 && errno == EINTR)
			continue;
		std::lock_guard<std::mutex> lock(m_mutex);
		if (got <= 0)
		{
			m_outputClosed = true;
			m_changed.notify_all();
			return;
		}
		// Programs built for Windows end their lines with CR LF; the tests compare LF lines.
		for (ssize_t i = 0; i < got; ++i)
		{
			if (buffer[i] != '\r')
				m_text += buffer[i];
		}
		m_changed.notify_all();
	}
}

bool ChildProcess::Write(const std::string &text)
{
	size_t done = 0;
	while (m_input >= 0 && done < text.size())
	{
		// A pipe may take only part of the text; the next pass resumes at done.
		const ssize_t wrote = write(m_input, text.data() + done, text.size() - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote <= 0)
			return false;
		done += static_cast<size_t>(wrote);
	}
	return m_input >= 0;
}

void ChildProcess::CloseInput()
{
	if (m_input >= 0)
		close(m_input);
	m_input = -1;
}

std::optional<size_t> ChildProcess::WaitForOutput(
	const std::string &needle, size_t from, std::chrono::milliseconds timeout)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	std::optional<size_t> found;
	m_changed.wait_for(lock, timeout, [&] {
		// Searching the gathered text again on each wake finds a needle split across two reads.
		const size_t at = m_text.find(needle, from);
		if (at != std::string::npos)
			found = at;
		return found.has_value() || m_outputClosed;
	});
	return found;
}

std::string ChildProcess::Output() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_text;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
	const auto deadline = std::chrono::steady_clock::now() + timeout;
	while (!m_exitCode)
	{
		int status = 0;
		const pid_t done = waitpid(m_pid, &status, WNOHANG);
		// Death by signal counts as 128 plus its number: SIGKILL, 9, gives 137.
		if (done == m_pid)
			m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		else if (std::chrono::steady_clock::now() >= deadline)
			return std::nullopt;
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return m_exitCode;
}

void ChildProcess::Kill()
{
	kill(m_pid, SIGKILL);
	int status = 0;
	waitpid(m_pid, &status, 0);
	m_exitCode = 128 + SIGKILL;
}
