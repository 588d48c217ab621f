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

struct ModuleState
{
	bool loaded = false;   // its host holds it loaded
	bool resident = false; // its library is in memory
	bool pinned = false;   // its library stays in memory for the rest of the process
	bool inChain = false;  // its hook is reachable from the slot
	bool active = false;   // its hook filters or counts; in the chain but not active: transparent
};

class ChainModel
{
public:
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
	// hook that finds itself in the slot during the call leaves the chain.
	int Receive(std::deque<int> script, int &baseCalls);

	// The hooks from the slot down, the base below the last.
	const std::vector<Module> &Chain() const { return m_chain; }
	const ModuleState &State(Module module) const { return module == Module::Quenchline ? m_quenchline : m_mirewatch; }

private:
	ModuleState &Mutable(Module module) { return module == Module::Quenchline ? m_quenchline : m_mirewatch; }
	void Install(Module module);
	// Leaves the chain when on top; stays in it otherwise.
	void LeaveIfOnTop(Module module);
	void Deactivate(Module module);
	void Unload(Module module);
	int Call(const std::vector<Module> &chain, size_t index, std::deque<int> &script, int &baseCalls);

	std::vector<Module> m_chain;
	ModuleState m_quenchline;
	ModuleState m_mirewatch;
	int m_mireEnable = 1;
};

// Every step sequence from nothing loaded back to nothing loaded in which each module is
// loaded at least once and at most maxLoads times, and mire_enable is switched at most
// maxSwitches times during each load of mirewatch.
std::vector<std::vector<Step>> AllSequences(int maxLoads, int maxSwitches);
} // namespace load_order
