// One testbed process for a test: a fresh game directory, its console on pipes, and the
// tools to flood it. Runs the testbed the driver was pointed at (native, or through Wine).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"

// Where the programs under test are; filled from the driver's command line.
struct DriverConfig
{
	std::vector<std::string> launcher; // runs the testbed, e.g. Wine; empty for a native one
	std::string testbed;
	std::string moduleDir;            // holds quenchline and mirewatch_mm
	std::string flood;                // a native flood: it can send from many addresses
	std::string libraryWithoutExport; // a library that has no CreateInterface
	std::string launchedFlood;        // the flood built beside the testbed, run like it
};
DriverConfig &Config();

class TestbedSession
{
public:
	// A file the game directory's cfg folder holds from the start: its name and its text.
	struct ConfigFile
	{
		std::string name;
		std::string text;
	};
	// Starts testbed -game DIR -port 0 plus extra; the game directory holds addons/qln and
	// cfg, where exec reads, with the given files in it.
	explicit TestbedSession(
		const std::vector<std::string> &extra = {}, const std::vector<ConfigFile> &configFiles = {});
	~TestbedSession();

	// Runs console lines and returns what they printed.
	std::string Run(const std::string &lines);
	// Sends quit and returns the exit code; -1 when the testbed did not stop.
	int Quit();
	// Whether the testbed's system can filter a socket (net_stats says so): not on Windows.
	bool HasSocketFilters() { return Run("net_stats").find("not counted by this system") == std::string::npos; }

	std::uint16_t Port() const { return m_port; }
	const std::filesystem::path &GameDir() const { return m_gameDir; }
	std::filesystem::path ConfigDir() const { return m_gameDir / "cfg"; }
	std::string Startup() const { return m_startup; }
	static std::string Module(const char *name) { return Config().moduleDir + "/" + name; }
	// The file name a module's library is loaded from: a Windows testbed runs through a launcher.
	static std::string ModuleFile(const char *name)
	{
		return std::string(name) + (Config().launcher.empty() ? "_i486.so" : ".dll");
	}
	// The console lines that load quenchline and then mirewatch_mm, which ends above it.
	static std::string LoadQuenchlineThenMirewatch()
	{
		return "plugin_load " + Module("quenchline") + "\nmeta load " + Module("mirewatch_mm");
	}

	// Runs the native flood at this testbed's port and waits for it; returns its output.
	std::string Flood(const std::vector<std::string> &args) const;

private:
	std::filesystem::path m_gameDir;
	std::unique_ptr<ChildProcess> m_process;
	std::uint16_t m_port = 0;
	size_t m_consumed = 0;
	int m_markers = 0;
	std::string m_startup;
};

// Runs a program to its end (bounded) and returns its exit code and output.
struct Finished
{
	int exitCode;
	std::string output;
};
Finished RunToEnd(const std::vector<std::string> &argv);

// Dotted text of the i-th address counting from first (both 127.x.y.z).
std::string SourceAddress(const std::string &first, int i);

// In a test: quits the testbed and skips the test where its system has no socket filters.
#define SKIP_UNLESS_SOCKET_FILTERS(testbed)                                                                            \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(testbed).HasSocketFilters())                                                                             \
		{                                                                                                              \
			(testbed).Quit();                                                                                          \
			GTEST_SKIP() << "the testbed's system has no socket filters (Windows)";                                    \
		}                                                                                                              \
	} while (false)
