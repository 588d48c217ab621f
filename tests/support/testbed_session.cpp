#include "testbed_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "udp_socket.h"

namespace
{
constexpr auto kConsoleTimeout = std::chrono::seconds(120);
} // namespace

DriverConfig &Config()
{
	static DriverConfig s_config;
	return s_config;
}

TestbedSession::TestbedSession(const std::vector<std::string> &extra, const std::vector<ConfigFile> &configFiles)
{
	char pattern[] = "/tmp/testbed-integration-XXXXXX";
	const char *dir = mkdtemp(pattern);
	if (dir == nullptr)
		throw std::runtime_error("mkdtemp failed");
	m_gameDir = dir;
	std::filesystem::create_directories(m_gameDir / "addons" / "qln");
	std::filesystem::create_directories(ConfigDir());
	for (const ConfigFile &file : configFiles)
		std::ofstream(ConfigDir() / file.name, std::ios::binary) << file.text;

	std::vector<std::string> argv = Config().launcher;
	argv.insert(argv.end(), {Config().testbed, "-game", m_gameDir.string(), "-port", "0"});
	argv.insert(argv.end(), extra.begin(), extra.end());
	std::string error;
	m_process = ChildProcess::Start(argv, error);
	if (!m_process)
		throw std::runtime_error(error);
	const std::string listening = "listening on UDP 127.0.0.1:";
	const std::optional<size_t> at = m_process->WaitForOutput(listening, 0, kConsoleTimeout);
	if (!at)
		throw std::runtime_error("the testbed did not start:\n" + m_process->Output());
	m_process->WaitForOutput(")\n", *at, kConsoleTimeout);
	const std::string output = m_process->Output();
	m_port = static_cast<std::uint16_t>(std::atoi(output.c_str() + *at + listening.size()));
	m_consumed = output.find('\n', *at) + 1;
	m_startup = output.substr(0, m_consumed);
}

TestbedSession::~TestbedSession()
{
	m_process.reset();
	// The error code overload keeps a failed removal from throwing out of the destructor.
	std::error_code ec;
	std::filesystem::remove_all(m_gameDir, ec);
}

std::string TestbedSession::Run(const std::string &lines)
{
	// The number keeps an earlier call's marker from ending this one.
	const std::string marker = "@@end-" + std::to_string(++m_markers) + "@@";
	m_process->Write(lines + "\necho " + marker + "\n");
	const std::optional<size_t> at = m_process->WaitForOutput(marker + "\n", m_consumed, kConsoleTimeout);
	if (!at)
	{
		// m_consumed stays put here, so late output turns up in the next call's text.
		ADD_FAILURE() << "the testbed did not finish:\n" << lines << "\noutput so far:\n" << m_process->Output();
		return {};
	}
	const std::string text = m_process->Output().substr(m_consumed, *at - m_consumed);
	// Steps past the marker and its newline: "@@end-1@@" found at 500 gives 510.
	m_consumed = *at + marker.size() + 1;
	return text;
}

int TestbedSession::Quit()
{
	m_process->Write("quit\n");
	m_process->CloseInput();
	// -1 stands for no exit code within the timeout.
	return m_process->Wait(kConsoleTimeout).value_or(-1);
}

std::string TestbedSession::Flood(const std::vector<std::string> &args) const
{
	std::vector<std::string> argv = {Config().flood, "--port", std::to_string(m_port), "--quiet"};
	argv.insert(argv.end(), args.begin(), args.end());
	const Finished flood = RunToEnd(argv);
	EXPECT_EQ(flood.exitCode, 0) << flood.output;
	return flood.output;
}

Finished RunToEnd(const std::vector<std::string> &argv)
{
	std::string error;
	std::unique_ptr<ChildProcess> process = ChildProcess::Start(argv, error);
	if (!process)
		return {-1, error};
	process->CloseInput();
	const int code = process->Wait(kConsoleTimeout).value_or(-1);
	process->WaitForOutput("\x01", 0, std::chrono::seconds(2)); // until the output pipe closes
	return {code, process->Output()};
}

std::string SourceAddress(const std::string &first, int i)
{
	// first must parse as an address; i = 0 gives first itself.
	return udp::FormatAddress(*udp::ParseAddress(first) + static_cast<std::uint32_t>(i));
}
