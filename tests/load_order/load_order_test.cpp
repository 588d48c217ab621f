// Both modules loaded from their libraries into one process, installed and removed in every
// order, with mire_enable switched in between and reloads after unloads. After each step
// the slot, the libraries in memory, mirewatch's messages and a few receives are compared
// with the chain model; libraries are really closed, so a pointer into one that left
// memory would crash the receives.
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chain_model.h"
#include "console_capture.h"
#include "console_item_slots.h"
#include "dynamic_library.h"
#include "engine_factories.h"
#include "host_slots.h"
#include "image_name.h"
#include "iserverplugin.h"
#include "metamod/ISmmPlugin.h"
#include "module_library.h"
#include "receive_slot.h"
#include "recording_host.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

namespace load_order
{
namespace
{
// One module library as its host holds it: opened, its plugin object, closed again.
class HostedLibrary
{
public:
	HostedLibrary(std::string path, const char *pInterface)
		: m_path(std::move(path)), m_pInterface(pInterface), m_pProbe(Probes()[m_path])
	{
	}

	void *Open()
	{
		std::string error;
		std::optional<ModuleLibrary> module = OpenModuleLibrary(m_path, m_pInterface, error);
		EXPECT_TRUE(module) << error;
		if (!module)
			return nullptr;
		m_library = std::move(module->library);
		m_pProbe = Probes()[m_path] = reinterpret_cast<const void *>(module->pfnCreateInterface);
		return module->pInterface;
	}

	void Close() { m_library.reset(); }

	// Whether the library is in memory, whoever holds it there.
	bool Resident() const { return m_pProbe != nullptr && ImageNameAt(m_pProbe) == Name(); }
	static bool Resident(const std::string &path) { return HostedLibrary(path, "").Resident(); }
	std::string Name() const { return BaseName(m_path); }

private:
	// CreateInterface of each file's latest open in this process: an order that ends with a
	// library pinned hands it on in memory to the next.
	static std::map<std::string, const void *> &Probes()
	{
		static std::map<std::string, const void *> s_probes;
		return s_probes;
	}

	std::string m_path;
	const char *m_pInterface;
	std::optional<dynlib::Library> m_library;
	const void *m_pProbe;
};

// The two modules driven as their hosts drive them, and the receive slot they share.
class Harness
{
public:
	Harness(const std::string &quenchlinePath, const std::string &mirewatchPath)
		: m_quenchline(quenchlinePath, INTERFACEVERSION_ISERVERPLUGINCALLBACKS), m_mirewatch(mirewatchPath, PLAPI_NAME)
	{
	}

	bool Resident(Module module) const
	{
		return (module == Module::Quenchline ? m_quenchline : m_mirewatch).Resident();
	}

	// What mirewatch printed during the step.
	std::vector<std::string> Apply(Step step)
	{
		m_host.trace.clear();
		switch (step)
		{
		case Step::LoadQuenchline:
			LoadQuenchline();
			break;
		case Step::UnloadQuenchline:
			raw_slot::Call<void>(m_pServerPlugin, SLOT_UNLOAD);
			// The engine drops a plugin's items before the library goes.
			EngineFactories::cvar003.DropAll();
			m_quenchline.Close();
			break;
		case Step::LoadMirewatch:
			LoadMirewatch();
			break;
		case Step::UnloadMirewatch:
		{
			char error[64] = "";
			EXPECT_TRUE((raw_slot::Call<bool, char *, size_t>(
				m_pSmmPlugin, raw_slot::VtableIndex(SMM_SLOT_UNLOAD, SMM_SLOT_DESTRUCTOR), error, sizeof(error))));
			m_mirewatch.Close();
			break;
		}
		case Step::MireEnableOff:
		case Step::MireEnableOn:
		{
			ConCommandBase *pEnable = m_host.Find("mire_enable");
			EXPECT_NE(pEnable, nullptr);
			if (pEnable != nullptr)
				console_item_slots::SetValue(pEnable, step == Step::MireEnableOn ? "1" : "0");
			break;
		}
		}
		std::vector<std::string> printed;
		for (const std::string &line : m_host.trace)
		{
			if (line.rfind("ConPrint ", 0) == 0)
				printed.push_back(line.substr(9));
		}
		return printed;
	}

	// Which module's hook the slot holds, by the library its function lies in.
	std::string SlotOwner() const
	{
		const ReceiveHook pfn = ReadReceiveSlot();
		if (pfn == nullptr)
			return "null";
		if (pfn == &scripted_receive::Base)
			return "base";
		const std::string image = ImageNameAt(reinterpret_cast<const void *>(pfn));
		if (image == m_quenchline.Name())
			return "quenchline";
		if (image == m_mirewatch.Name())
			return "mirewatch";
		return "unknown (" + (image.empty() ? std::string("no loaded image") : image) + ")";
	}

	// quenchline's items as the engine holds them, newest first.
	static std::vector<std::string> QuenchlineItems()
	{
		std::vector<std::string> names;
		for (ConCommandBase *pItem : EngineFactories::cvar003.registered)
			names.push_back(console_item_slots::Name(pItem));
		return names;
	}

	// What qln_status prints.
	std::string QuenchlineStatus()
	{
		ConCommandBase *pStatus = EngineFactories::cvar003.Find("qln_status");
		if (pStatus == nullptr)
			return "no qln_status";
		m_console.Clear();
		console_item_slots::Dispatch(pStatus);
		return m_console.messages;
	}

private:
	void LoadQuenchline()
	{
		m_pServerPlugin = m_quenchline.Open();
		ASSERT_NE(m_pServerPlugin, nullptr);
		ASSERT_TRUE((raw_slot::Call<bool, CreateInterfaceFn, CreateInterfaceFn>(
			m_pServerPlugin, SLOT_LOAD, EngineFactories::Engine, EngineFactories::Game)));
		// The server console, which may run the commands on a dedicated server.
		raw_slot::Call<void>(m_pServerPlugin, SLOT_SET_COMMAND_CLIENT, -1);
	}

	void LoadMirewatch()
	{
		m_pSmmPlugin = m_mirewatch.Open();
		ASSERT_NE(m_pSmmPlugin, nullptr);
		m_host.pExpectedPlugin = m_pSmmPlugin;
		char error[64] = "";
		ASSERT_TRUE((raw_slot::Call<bool, int, void *, char *, size_t, bool>(m_pSmmPlugin,
			raw_slot::VtableIndex(SMM_SLOT_LOAD, SMM_SLOT_DESTRUCTOR), 0, static_cast<ISmmAPI *>(&m_host), error,
			sizeof(error), false)));
	}

	ConsoleCapture m_console;
	RecordingHost m_host;
	HostedLibrary m_quenchline;
	HostedLibrary m_mirewatch;
	void *m_pServerPlugin = nullptr;
	void *m_pSmmPlugin = nullptr;
};

std::string OwnerName(const ChainModel &model)
{
	if (model.Chain().empty())
		return "base";
	return model.Chain().front() == Module::Quenchline ? "quenchline" : "mirewatch";
}

// Each step is followed by these receives: an empty datagram then data, two empty ones,
// data alone. Quenchline swallows empty ones and receives again, mirewatch reports them
// as 25, a transparent hook changes nothing.
const std::vector<std::deque<int>> kScripts = {{0, 40}, {0, 0}, {40}};

std::vector<Datagram> AsScript(const std::deque<int> &results)
{
	std::vector<Datagram> steps;
	for (int result : results)
		steps.push_back({result, {10, 0, 0, 1}, 27005});
	return steps;
}

void CheckSlotAndLibraries(const Harness &harness, const ChainModel &model)
{
	EXPECT_EQ(harness.SlotOwner(), OwnerName(model));
	for (Module module : {Module::Quenchline, Module::Mirewatch})
	{
		const char *pName = module == Module::Quenchline ? "quenchline" : "mirewatch";
		EXPECT_EQ(harness.Resident(module), model.State(module).resident) << pName << " in memory";
	}
	// The model's own promise: nothing in the chain belongs to a library out of memory.
	for (Module module : model.Chain())
		EXPECT_TRUE(model.State(module).resident);
}

const std::vector<std::string> kQuenchlineItems = {
	"qln_reset", "qln_version", "qln_status", "qln_log", "qln_enable", "qln_kernel", "qln_players", "qln_top"};

enum class Receives
{
	AfterEachStep,
	// Only after the last: a transparent hook that reaches the top of the chain stays in the
	// slot until then, when loads and switches in between find it there.
	AfterLastStep
};

// Runs the steps on the libraries at the two paths; stops at the first step that differs.
void RunSequence(const std::vector<Step> &steps, const std::string &quenchlinePath, const std::string &mirewatchPath,
	Receives receives = Receives::AfterEachStep)
{
	GiveBackReceiveSlot(scripted_receive::Base);
	Harness harness(quenchlinePath, mirewatchPath);
	ChainModel model(harness.Resident(Module::Quenchline), harness.Resident(Module::Mirewatch));
	for (size_t i = 0; i < steps.size() && !testing::Test::HasFailure(); ++i)
	{
		const Step step = steps[i];
		SCOPED_TRACE("after step " + std::to_string(i + 1) + " (" + ShortName(step) + ") of " + Describe(steps) +
			(receives == Receives::AfterLastStep ? ", receiving only after the last" : ""));
		const std::vector<std::string> printed = harness.Apply(step);
		EXPECT_EQ(printed, model.Apply(step)) << "mirewatch's messages";
		CheckSlotAndLibraries(harness, model);
		if (step == Step::LoadQuenchline)
		{
			// Every load hands all five items to the engine, which dropped them at the last
			// unload, and empties the registry.
			EXPECT_EQ(Harness::QuenchlineItems(), kQuenchlineItems);
			const std::string status = harness.QuenchlineStatus();
			EXPECT_NE(status.find("-----------\n\nBlocked "), std::string::npos) << status;
		}
		if (receives == Receives::AfterLastStep && i + 1 < steps.size())
			continue;
		for (const std::deque<int> &script : kScripts)
		{
			scripted_receive::Play(AsScript(script));
			const int result = scripted_receive::EngineReceive();
			int baseCalls = 0;
			EXPECT_EQ(result, model.Receive(script, baseCalls));
			EXPECT_EQ(scripted_receive::g_Calls.size(), static_cast<size_t>(baseCalls));
			CheckSlotAndLibraries(harness, model);
		}
	}
	if (!testing::Test::HasFailure())
	{
		EXPECT_EQ(ReadReceiveSlot(), &scripted_receive::Base) << "after " << Describe(steps);
	}
}

std::string TestName(const testing::TestParamInfo<std::vector<Step>> &info)
{
	std::string name;
	for (Step step : info.param)
		name += ShortName(step);
	return name;
}

class LoadOrder : public testing::TestWithParam<std::vector<Step>>
{
protected:
	void TearDown() override { GiveBackReceiveSlot(g_pfnTier0Receive); }
};

// The module files as built. Once an order has pinned a library it stays in memory for the
// rest of the process, so later orders also show how a pinned library behaves when loaded
// again; the model starts from what is in memory.
using SameLibraries = LoadOrder;

TEST_P(SameLibraries, ChainFollowsTheModel)
{
	const std::string quenchline = dynlib::BesideExecutable("quenchline");
	const std::string mirewatch = dynlib::BesideExecutable("mirewatch_mm");
	RunSequence(GetParam(), quenchline, mirewatch, Receives::AfterEachStep);
	RunSequence(GetParam(), quenchline, mirewatch, Receives::AfterLastStep);
}

// Each module loaded up to twice, mire_enable switched up to twice per load of mirewatch.
INSTANTIATE_TEST_SUITE_P(EveryOrder, SameLibraries, testing::ValuesIn(AllSequences(2, 2)), TestName);

// Copies of the module files, replaced by new copies once pinned, so that every order
// starts with both libraries out of memory and a clean unload really unloads them.
class FreshLibraries : public LoadOrder
{
protected:
	static void SetUpTestSuite()
	{
		// Copies of an earlier run are no longer loaded, so they can go.
		std::error_code ec;
		std::filesystem::remove_all(CopyFolder(), ec);
		std::filesystem::create_directories(CopyFolder());
	}

	static std::filesystem::path CopyFolder() { return dynlib::ExecutableDirectory() + "load_order_copies"; }

	// A copy of the module file that is not in memory: the current one, or a new one when
	// the last order left the current one pinned.
	static std::string FreshCopy(const std::string &module, int &generation, const std::string &current)
	{
		if (generation < 0 || HostedLibrary::Resident(current))
			++generation;
		const std::filesystem::path copy =
			CopyFolder() / (module + "_" + std::to_string(generation) + dynlib::ModuleSuffix());
		if (!std::filesystem::exists(copy))
			std::filesystem::copy_file(dynlib::BesideExecutable(module), copy);
		return copy.string();
	}

	static inline int s_QuenchlineGeneration = -1;
	static inline int s_MirewatchGeneration = -1;
	static inline std::string s_QuenchlinePath;
	static inline std::string s_MirewatchPath;
};

TEST_P(FreshLibraries, ChainFollowsTheModel)
{
	s_QuenchlinePath = FreshCopy("quenchline", s_QuenchlineGeneration, s_QuenchlinePath);
	s_MirewatchPath = FreshCopy("mirewatch_mm", s_MirewatchGeneration, s_MirewatchPath);
	RunSequence(GetParam(), s_QuenchlinePath, s_MirewatchPath);
}

std::vector<std::vector<Step>> FreshOrders()
{
	std::vector<std::vector<Step>> orders = AllSequences(1, 2);
	for (const std::vector<Step> &order : AllSequences(2, 0))
	{
		if (order.size() > 4)
			orders.push_back(order);
	}
	return orders;
}

// Each module loaded once with mire_enable switched up to twice, and reloads without switching.
INSTANTIATE_TEST_SUITE_P(EveryOrder, FreshLibraries, testing::ValuesIn(FreshOrders()), TestName);
} // namespace
} // namespace load_order
