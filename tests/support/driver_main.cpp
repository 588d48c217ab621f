// The integration driver: told where the testbed, the modules and flood are, it runs them
// as child processes.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "testbed_session.h"

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	DriverConfig &config = Config();
	for (int i = 1; i + 1 < argc; i += 2)
	{
		const std::string name = argv[i];
		const std::string value = argv[i + 1];
		if (name == "--launcher")
			config.launcher.push_back(value);
		else if (name == "--testbed")
			config.testbed = value;
		else if (name == "--modules")
			config.moduleDir = value;
		else if (name == "--flood")
			config.flood = value;
		else if (name == "--no-export-library")
			config.libraryWithoutExport = value;
		else if (name == "--launched-flood")
			config.launchedFlood = value;
		else
		{
			std::cerr << "unknown option " << name << "\n";
			return 2;
		}
	}
	if (config.testbed.empty() || config.moduleDir.empty() || config.flood.empty() ||
		config.libraryWithoutExport.empty() || config.launchedFlood.empty())
	{
		std::cerr << "usage: " << argv[0]
				  << " --testbed PATH --modules DIR --flood PATH --launched-flood PATH --no-export-library PATH"
					 " [--launcher PROGRAM]\n";
		return 2;
	}
	// The testbed reads relative module paths from its game directory: hand it whole ones.
	for (std::string *path :
		{&config.testbed, &config.moduleDir, &config.flood, &config.libraryWithoutExport, &config.launchedFlood})
		*path = std::filesystem::absolute(*path).string();
	// A testbed that dies must fail a test, not end the driver through a broken pipe.
	std::signal(SIGPIPE, SIG_IGN);
	return RUN_ALL_TESTS();
}
