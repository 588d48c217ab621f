// testbed: a headless stand-in for the Source dedicated server that loads the modules, feeds
// them real UDP receives and takes console lines from +arguments and standard input.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "allocator.h"
#include "clients.h"
#include "clock.h"
#include "command_line.h"
#include "console.h"
#include "cvar_registry.h"
#include "engine_server.h"
#include "metamod_host.h"
#include "module_loader.h"
#include "network.h"
#include "plugin_host.h"
#include "vstdlib/cvar.h"

namespace
{
using namespace testbed;

// The game directory as the engine reports it: absolute, so that modules can build paths
// from it wherever the server was started.
basics::Result<std::string> ResolveGameDir(const std::string &dir)
{
	std::error_code ec;
	if (!std::filesystem::is_directory(dir, ec))
		return basics::Error{"game directory " + dir + " does not exist"};
	std::filesystem::path absolute = std::filesystem::absolute(dir, ec).lexically_normal();
	std::string text = absolute.make_preferred().string();
	while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
		text.pop_back();
	return text;
}

int Fail(const std::string &message)
{
	std::fprintf(stderr, "testbed: %s\n", message.c_str());
	return 1;
}

// Unloads every module, newest first, so that each gives the receive slot back to the one
// it took it from. A Metamod plugin may refuse; the server stops with it still loaded.
void UnloadAll(ServerPluginHost &plugins, MetamodHost &metamod)
{
	for (;;)
	{
		const std::optional<unsigned> plugin = plugins.NewestSequence();
		const std::optional<unsigned> meta = metamod.NewestSequence();
		if (!plugin && !meta)
			return;
		if (plugin && (!meta || *plugin > *meta))
			plugins.UnloadNewest();
		else
		{
			metamod.UnloadNewest();
			if (metamod.NewestSequence() == meta)
				return;
		}
	}
}
} // namespace

int main(int argc, char **argv)
{
	const std::vector<std::string> args(argv + 1, argv + argc);
	basics::Result<Options> parsed = ParseCommandLine(args);
	if (!parsed.Ok())
	{
		std::fprintf(stderr, "testbed: %s\n%s", parsed.ErrorMessage().c_str(), Usage());
		return 2;
	}
	const Options &options = parsed.Value();
	basics::Result<std::string> gameDir = ResolveGameDir(options.gameDir);
	if (!gameDir.Ok())
		return Fail(gameDir.ErrorMessage());
	basics::Result<Network> network = Network::Open(options.port);
	if (!network.Ok())
		return Fail(network.ErrorMessage());

	InstallConsoleOutput();
	if (options.fixedLocalTime)
		FixLocalTime(*options.fixedLocalTime);

	CvarRegistry registry;
	SetCVarIF(&registry);
	EngineServer server(gameDir.Value(), !options.listen);
	InstallEngineInterfaces(&server, &registry);
	ModuleLoader loader(gameDir.Value());
	ServerPluginHost plugins(loader, registry);
	MetamodHost metamod(loader, registry);
	Clients clients(options.maxPlayers);
	clients.AttachPlugins(&plugins);
	server.AttachClients(&clients);
	network.Value().CountDatagramsFrom(&clients);

	Console console;
	registry.AddCommands(console);
	plugins.AddCommands(console);
	metamod.AddCommands(console);
	network.Value().AddCommands(console);
	clients.AddCommands(console);
	AddAllocatorCommands(console);
	console.SetFallback([&](const Command &command, bool fromPlayer) {
		server.SetCommandWords(command.argv);
		const bool bKnown = registry.Execute(command, fromPlayer);
		server.SetCommandWords({});
		return bKnown;
	});
	console.SetCommandClientHook([&](int client) { plugins.SetCommandClient(client); });
	console.SetExecFolder((std::filesystem::path(gameDir.Value()) / "cfg").string());

	Print(
		"testbed: game directory " + gameDir.Value() + (options.listen ? ", listen server\n" : ", dedicated server\n"));
	Print("testbed: listening on UDP 127.0.0.1:" + std::to_string(network.Value().Port()) + " (receive buffer " +
		std::to_string(network.Value().ReceiveBufferBytes()) + " bytes)\n");

	for (const std::string &line : options.startupCommands)
		console.Submit(line);
	console.StartInputThread();

	while (!console.QuitRequested())
	{
		network.Value().RunFrame();
		plugins.GameFrame();
		console.RunPending(Clock::now());
		SleepBetweenFrames();
	}

	UnloadAll(plugins, metamod);
	SetCVarIF(nullptr);
	Print("testbed: stopped\n");
	return 0;
}
