// A program run as a child with its standard input and output on pipes, for driving the
// testbed and flood as a person would from a terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class ChildProcess
{
public:
	// Standard error goes to the same pipe as standard output; carriage returns are dropped.
	static std::unique_ptr<ChildProcess> Start(const std::vector<std::string> &argv, std::string &error);
	~ChildProcess();
	ChildProcess(const ChildProcess &) = delete;
	ChildProcess &operator=(const ChildProcess &) = delete;

	bool Write(const std::string &text);
	void CloseInput();

	// Waits until needle appears at or after offset from; returns where it starts.
	std::optional<size_t> WaitForOutput(const std::string &needle, size_t from, std::chrono::milliseconds timeout);
	std::string Output() const;

	// The exit code, or nothing when the child had to be killed after timeout.
	std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
	ChildProcess(pid_t pid, int input, int output);
	void ReadOutput();
	void Kill();

	pid_t m_pid;
	int m_input;
	int m_output;
	std::optional<int> m_exitCode;
	mutable std::mutex m_mutex;
	std::condition_variable m_changed;
	std::string m_text;
	bool m_outputClosed = false;
	bool m_stop = false;
	std::thread m_reader;
};
