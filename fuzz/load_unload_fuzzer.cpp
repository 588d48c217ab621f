// Sequences of quenchline's plugin load and unload (some loads refused for a missing
// interface), another module's hook going in above it and out again, qln_enable switched,
// and the system keeping or refusing to keep the library, with a receive after every step.
// A small model of the chain says where the slot leads; above all, once the library would
// be out of memory, nothing the slot leads to may be quenchline's code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "choices.h"
#include "console_capture.h"
#include "console_items.h"
#include "eiface.h"
#include "fake_engine_server.h"
#include "filter_receive.h"
#include "icvar.h"
#include "gtest_checks.h"
#include "library_pin.h"
#include "library_pin_seam.h"
#include "model_fuzzer.h"
#include "offender_registry.h"
#include "scripted_receive.h"
#include "recording_cvar.h"
#include "server_plugin.h"
#include "vstdlib/random.h"

namespace
{
void Require(bool condition, const std::string &what)
{
	if (!condition)
	{
		std::fprintf(stderr, "load and unload: %s\n", what.c_str());
		std::abort();
	}
}

FakeEngineServer g_EngineServer;
RecordingCvar g_Cvar;
int g_nOpaque;
bool g_bWithholdRandom = false;

void *EngineFactory(const char *pName, int *)
{
	const std::string name = pName;
	if (name == INTERFACEVERSION_VENGINESERVER)
		return static_cast<IVEngineServer *>(&g_EngineServer);
	if (name == VENGINE_CVAR_INTERFACE_VERSION_003 || name == VENGINE_CVAR_INTERFACE_VERSION_004)
		return static_cast<ICvar *>(&g_Cvar);
	if (name == VENGINE_SERVER_RANDOM_INTERFACE_VERSION && g_bWithholdRandom)
		return nullptr;
	return &g_nOpaque;
}

void *GameFactory(const char *, int *)
{
	return &g_nOpaque;
}

// The other module: a hook that gives the slot back only while it holds it, and otherwise
// stays in the chain forwarding until a receive finds it on top.
ReceiveHook g_pfnSavedByOther = nullptr;
bool g_bOtherInChain = false;
bool g_bOtherLeaving = false;
int OtherReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	const ReceiveHook pfnSaved = g_pfnSavedByOther;
	if (g_bOtherLeaving && GiveBackReceiveSlotIfOnTop(OtherReceive, pfnSaved))
		g_bOtherInChain = g_bOtherLeaving = false;
	return pfnSaved(s, buf, len, flags, from, fromlen);
}

enum Hook
{
	QUENCHLINE,
	OTHER
};

// What the chain should be: the hooks from the slot down, and each module's state.
struct Model
{
	std::vector<Hook> chain;
	bool qLoaded = false;
	bool qActive = false;       // filtering when qln_enable is on; otherwise transparent or out
	bool qKept = false;         // the library stays in memory after the host unloads it
	bool otherBelieves = false; // the other module thinks itself in the chain
	bool otherLeaving = false;
	bool enable = true;

	bool QResident() const { return qLoaded || qKept; }
	bool InChain(Hook hook) const
	{
		for (const Hook h : chain)
			if (h == hook)
				return true;
		return false;
	}
	void Remove(Hook hook)
	{
		for (size_t i = 0; i < chain.size(); ++i)
			if (chain[i] == hook)
				chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
	}
};

std::string Walk()
{
	std::string walk;
	ReceiveHook pfn = ReadReceiveSlot();
	for (int i = 0; i < 4 && pfn != ReceiveScript::Receive; ++i)
	{
		Require(pfn != nullptr, "the slot leads to null");
		if (pfn == OtherReceive)
			walk += "O", pfn = g_pfnSavedByOther;
		else if (pfn == FilterReceive)
			walk += "Q", pfn = g_pfnSavedReceive;
		else
			Require(false, "the slot leads to an unknown function");
	}
	Require(pfn == ReceiveScript::Receive, "the chain does not end at the engine's receive");
	return walk;
}

std::string Shown(const Model &model)
{
	std::string text;
	for (const Hook hook : model.chain)
		text += hook == QUENCHLINE ? "Q" : "O";
	return text;
}

class Harness
{
public:
	Harness()
	{
		g_EngineServer.gameDir = "/nonexistent-game-dir";
		GiveBackReceiveSlot(ReceiveScript::Receive);
	}

	void Run(Choices &choices)
	{
		Start();
		Model model;
		for (int step = 0; step < 60 && !choices.Exhausted(); ++step)
		{
			Apply(choices, model);
			Check(model);
		}
		// The other module leaves, then quenchline: the slot is the engine's again.
		if (model.otherBelieves)
			Leave(model);
		if (model.qLoaded)
			Unload(model);
		Receive(model);
		Receive(model);
		Check(model);
	}

private:
	void Start()
	{
		m_nPins = 0;
		g_Cvar.registered.clear();
		// A fresh library: nothing pinned, nothing in the chain.
		LibraryPinSeam::Reset();
		g_FilterLink.ForceOut();
		GiveBackReceiveSlot(ReceiveScript::Receive);
		g_pfnSavedByOther = nullptr;
		g_bOtherInChain = g_bOtherLeaving = false;
		qln_enable.SetValue("1");
		g_OffenderRegistry.Clear();
	}

	void Apply(Choices &choices, Model &model)
	{
		switch (choices.Below(8))
		{
		case 0:
			if (!model.qLoaded)
				Load(model, choices.OneIn(4));
			break;
		case 1:
			if (model.qLoaded)
				Unload(model);
			break;
		case 2:
			if (!model.otherBelieves || model.otherLeaving)
				Install(model);
			break;
		case 3:
			if (model.otherBelieves && !model.otherLeaving)
				Leave(model);
			break;
		case 4:
			model.enable = !model.enable;
			qln_enable.SetValue(model.enable ? "1" : "0");
			break;
		case 5:
			LibraryPinSeam::pinWorks = choices.OneIn(2);
			LibraryPinSeam::holdWorks = choices.OneIn(2);
			break;
		default:
			Receive(model);
			break;
		}
	}

	void Load(Model &model, bool refused)
	{
		g_bWithholdRandom = refused;
		const bool loaded = g_ServerPlugin.Load(EngineFactory, GameFactory);
		g_bWithholdRandom = false;
		Require(loaded == !refused, "plugin load answers whether it had every interface");
		if (refused)
			return;
		model.qLoaded = model.qActive = true;
		if (!model.InChain(QUENCHLINE))
			model.chain.insert(model.chain.begin(), QUENCHLINE);
		else if (g_FilterLink.IsChecking())
		{
			// Reloaded beneath the other module with no receive since: the filter holds the
			// slot for the next receive, which shows the other module still calls it, and
			// then works where it stands.
			Require(ReadReceiveSlot() == &CheckingReceive<g_FilterLink>, "a checking filter holds the slot");
			ReceiveScript::Play({{-1}});
			ReceiveCall().Through(ReadReceiveSlot());
			Require(!g_FilterLink.IsChecking(), "one receive ends the check");
		}
	}

	void Unload(Model &model)
	{
		ConsoleCapture console;
		const bool onTop = model.chain.front() == QUENCHLINE;
		const bool askedToPin = !onTop && !model.qKept;
		g_ServerPlugin.Unload();
		const int pinsBefore = m_nPins;
		m_nPins = LibraryPinSeam::pins;
		Require(m_nPins == pinsBefore + (askedToPin ? 1 : 0), "the library is pinned exactly when it must stay");
		model.qLoaded = model.qActive = false;
		if (onTop)
			model.Remove(QUENCHLINE);
		else if (!model.qKept && (LibraryPinSeam::pinWorks || LibraryPinSeam::holdWorks))
			model.qKept = true;
		else if (!model.qKept)
		{
			// Nothing keeps the library: the slot goes to what quenchline replaced.
			while (model.chain.front() != QUENCHLINE)
				model.chain.erase(model.chain.begin());
			model.chain.erase(model.chain.begin());
		}
		const bool warned = askedToPin && !LibraryPinSeam::pinWorks;
		Require(console.warnings.empty() != warned, "a Warning exactly when the pin fails: " + console.warnings);
		Require(!warned || console.warnings.find('\n') == console.warnings.size() - 1, "one line: " + console.warnings);
	}

	void Install(Model &model)
	{
		if (!g_bOtherInChain)
		{
			g_pfnSavedByOther = TakeOverReceiveSlot(OtherReceive);
			model.chain.insert(model.chain.begin(), OTHER);
		}
		g_bOtherInChain = true;
		g_bOtherLeaving = false;
		model.otherBelieves = true;
		model.otherLeaving = false;
	}

	void Leave(Model &model)
	{
		if (GiveBackReceiveSlotIfOnTop(OtherReceive, g_pfnSavedByOther))
		{
			g_bOtherInChain = false;
			model.otherBelieves = false;
			model.Remove(OTHER);
		}
		else
		{
			g_bOtherLeaving = true;
			model.otherLeaving = true;
		}
	}

	// An empty datagram, then one with a payload.
	void Receive(Model &model)
	{
		const int totalBefore = g_OffenderRegistry.BlockedPackets();
		ReceiveScript::Play({{0, "192.0.2.1"}, {40, "192.0.2.2"}});
		ReceiveCall call;
		const int result = call.Through(ReadReceiveSlot());

		// Walking the model's chain: a leaving hook found on top goes, a filtering one
		// swallows the empty datagram.
		bool swallowed = false;
		for (size_t i = 0; i < model.chain.size();)
		{
			const Hook hook = model.chain[i];
			const bool leaving = hook == OTHER ? model.otherLeaving : !model.qActive;
			if (hook == QUENCHLINE && model.qActive && model.enable)
			{
				swallowed = true;
				break;
			}
			if (i == 0 && leaving)
			{
				model.chain.erase(model.chain.begin());
				if (hook == OTHER)
					model.otherBelieves = model.otherLeaving = false;
				continue;
			}
			++i;
		}
		Require(result == (swallowed ? 40 : 0),
			"the receive returned " + std::to_string(result) + " through " + Shown(model));
		Require(g_OffenderRegistry.BlockedPackets() - totalBefore == (swallowed ? 1 : 0), "the swallowed count");
		if (swallowed)
		{
			// The engine's receive loop goes on until nothing is waiting, which ends it and
			// starts the filter's budget over.
			ReceiveScript::Play({{-1}});
			Require(ReceiveCall().Through(FilterReceive) == -1, "the receive loop ends");
		}
	}

	static void Check(const Model &model)
	{
		const std::string walk = Walk();
		Require(walk == Shown(model), "the slot leads through " + walk + ", the model says " + Shown(model));
		if (!model.QResident())
			Require(walk.find('Q') == std::string::npos, "the slot leads into quenchline's unloaded code");
		Require(g_FilterLink.IsInChain() == model.InChain(QUENCHLINE), "the filter knows whether it is in the chain");
	}

	int m_nPins = 0;
};
} // namespace

FUZZ_GTEST_FAILURES_CRASH()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunHarnessInput<Harness>(pData, size);
}
