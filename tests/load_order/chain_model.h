// What the receive chain should look like after each step of loading, unloading and
// switching the two modules, worked out without them: which hooks the slot leads through,
// which libraries are in memory, what mirewatch prints and what a receive returns.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace load_order
{
enum class Module
{
	Quenchline,
	Mirewatch
};

enum class Step
{
	LoadQuenchline,   // plugin_load
	UnloadQuenchline, // plugin_unload, then the library is closed
	LoadMirewatch,    // meta load
	UnloadMirewatch,  // meta unload, then the library is closed
	MireEnableOff,    // mire_enable 0
	MireEnableOn      // mire_enable 1
};

// "Qi", "Qr", "Mi", "Mr", "M0", "M1".
const char *ShortName(Step step);
std::string Describe(const std::vector<Step> &steps);
// For test output.
inline void PrintTo(Step step, std::ostream *os)
{
	*os << ShortName(step);
}

// Where a function pointer leads: a module's receive function or its link's checking
// function, or the base receive.
enum class Target
{
	Quenchline,
	Mirewatch,
	QuenchlineCheck,
	MirewatchCheck,
	Base
};

// Where a module's link stands, as the module keeps it (CReceiveChainLink's states).
enum class Link
{
	OutOfChain,
	Active,
	Transparent,
	Checking
};

struct ModuleState
{
	bool loaded = false;   // its host holds it loaded
	bool resident = false; // its library is in memory
	bool pinned = false;   // its library stays in memory for the rest of the process

	// Its link in the chain, as the module keeps it.
	Target saved = Target::Base; // what its receive function calls
	Link link = Link::OutOfChain;
	// Filters or counts, or checks before it does.
	bool Enabled() const { return link == Link::Active || link == Link::Checking; }
	bool ForwardsOnly() const { return link == Link::Transparent || link == Link::Checking; }
	// Where the slot led when a hook above last called it while transparent.
	bool forwarded = false;
	Target slotAtForward = Target::Base;
	// What its checking function calls, while it is in the chain.
	bool bridging = false;
	Target bridged = Target::Base;
	// While checking whether the hook that held the slot still calls it.
	int checkReceivesLeft = 0;
	bool inCheckedCall = false;
	bool calledByChecked = false;
};

class ChainModel
{
public:
	// Receives a check takes at most (CReceiveChainLink::CHECK_RECEIVES).
	static constexpr int CHECK_RECEIVES = 4;

	// A library pinned before starts out in memory.
	ChainModel(bool quenchlineResident, bool mirewatchResident);

	// Whether the step can be taken now: a module is loaded only when it is not, unloaded
	// only when it is; mire_enable exists only while mirewatch is loaded and is set only to
	// the other value.
	bool Allows(Step step) const;
	// Applies the step and returns what mirewatch prints during it.
	std::vector<std::string> Apply(Step step);

	// One receive through the slot with the base receive playing script (nothing waiting
	// once it has run out): the result, and how often the base was called. A transparent
	// hook that finds itself in the slot during the call leaves the chain; a checking one
	// learns whether the hook it found in the slot still calls it.
	int Receive(std::deque<int> script, int &baseCalls);

	// The hooks from the slot down, the base below the last: the order a receive runs
	// through them, a checking hook twice.
	std::vector<Module> Chain() const;
	const ModuleState &State(Module module) const { return module == Module::Quenchline ? m_quenchline : m_mirewatch; }

private:
	ModuleState &Mutable(Module module) { return module == Module::Quenchline ? m_quenchline : m_mirewatch; }
	// The chain link's operations, as the modules run them.
	bool Enable(Module module);
	bool Disable(Module module);
	void LeaveIfUnreached(Module module);
	void Unload(Module module);
	int Call(Target target, std::deque<int> &script, int &baseCalls);
	int Forward(Module module, std::deque<int> &script, int &baseCalls);
	int ForwardChecking(Module module, std::deque<int> &script, int &baseCalls);
	void EndCheck(Module module, bool stillCalled);
	void HandOverFromCheck(Module module, Target next);
	void LeaveBridgeIfOnTop(Module module);

	Target m_slot = Target::Base;
	ModuleState m_quenchline;
	ModuleState m_mirewatch;
	int m_mireEnable = 1;
};

// Every step sequence from nothing loaded back to nothing loaded in which each module is
// loaded at least once and at most maxLoads times, and mire_enable is switched at most
// maxSwitches times during each load of mirewatch.
std::vector<std::vector<Step>> AllSequences(int maxLoads, int maxSwitches);
} // namespace load_order
