#include "chain_model.h"

#include <algorithm>

#include "mirewatch_texts.h"

namespace load_order
{
const char *ShortName(Step step)
{
	switch (step)
	{
	case Step::LoadQuenchline:
		return "Qi";
	case Step::UnloadQuenchline:
		return "Qr";
	case Step::LoadMirewatch:
		return "Mi";
	case Step::UnloadMirewatch:
		return "Mr";
	case Step::MireEnableOff:
		return "M0";
	case Step::MireEnableOn:
		return "M1";
	}
	return "?";
}

std::string Describe(const std::vector<Step> &steps)
{
	std::string text;
	for (Step step : steps)
		text += (text.empty() ? "" : " ") + std::string(ShortName(step));
	return text;
}

ChainModel::ChainModel(bool quenchlineResident, bool mirewatchResident)
{
	// Pinned is set along with resident because Unload sets resident from pinned; otherwise the
	// library would leave memory at its first unload.
	m_quenchline.resident = m_quenchline.pinned = quenchlineResident;
	m_mirewatch.resident = m_mirewatch.pinned = mirewatchResident;
}

bool ChainModel::Allows(Step step) const
{
	switch (step)
	{
	case Step::LoadQuenchline:
		return !m_quenchline.loaded;
	case Step::UnloadQuenchline:
		return m_quenchline.loaded;
	case Step::LoadMirewatch:
		return !m_mirewatch.loaded;
	case Step::UnloadMirewatch:
		return m_mirewatch.loaded;
	case Step::MireEnableOff:
		return m_mirewatch.loaded && m_mireEnable == 1;
	case Step::MireEnableOn:
		return m_mirewatch.loaded && m_mireEnable == 0;
	}
	return false;
}

namespace
{
Target Of(Module module)
{
	return module == Module::Quenchline ? Target::Quenchline : Target::Mirewatch;
}

Target CheckOf(Module module)
{
	return module == Module::Quenchline ? Target::QuenchlineCheck : Target::MirewatchCheck;
}

Module ModuleOf(Target target)
{
	return target == Target::Quenchline || target == Target::QuenchlineCheck ? Module::Quenchline : Module::Mirewatch;
}
} // namespace

bool ChainModel::Enable(Module module)
{
	ModuleState &state = Mutable(module);
	if (state.Enabled())
		return false;
	LeaveBridgeIfOnTop(module);
	const Target own = Of(module);
	if (state.link == Link::OutOfChain || m_slot == state.saved)
	{
		if (m_slot != own)
		{
			state.saved = m_slot;
			m_slot = own;
		}
		state.link = Link::Active;
	}
	else if (m_slot == own || (state.forwarded && m_slot == state.slotAtForward) || state.bridging)
		state.link = Link::Active;
	else
	{
		state.link = Link::Checking;
		state.bridging = true;
		state.bridged = m_slot;
		m_slot = CheckOf(module);
		state.checkReceivesLeft = CHECK_RECEIVES;
		state.calledByChecked = false;
	}
	return true;
}

bool ChainModel::Disable(Module module)
{
	ModuleState &state = Mutable(module);
	if (!state.Enabled())
		return false;
	if (state.link == Link::Checking)
		HandOverFromCheck(module, state.bridged);
	state.link = Link::Transparent;
	state.forwarded = false;
	LeaveIfUnreached(module);
	return true;
}

void ChainModel::LeaveBridgeIfOnTop(Module module)
{
	ModuleState &state = Mutable(module);
	if (state.link != Link::Checking && state.bridging && m_slot == CheckOf(module))
	{
		m_slot = state.bridged;
		state.bridging = false;
	}
}

void ChainModel::HandOverFromCheck(Module module, Target next)
{
	ModuleState &state = Mutable(module);
	state.bridged = next;
	state.bridging = m_slot != CheckOf(module);
	if (!state.bridging)
		m_slot = next;
}

void ChainModel::LeaveIfUnreached(Module module)
{
	ModuleState &state = Mutable(module);
	LeaveBridgeIfOnTop(module);
	if (state.link == Link::OutOfChain)
		return;
	if (m_slot == Of(module))
		m_slot = state.saved;
	else if (m_slot != state.saved)
		return;
	state.link = Link::OutOfChain;
}

void ChainModel::Unload(Module module)
{
	ModuleState &state = Mutable(module);
	if (!Disable(module))
		LeaveIfUnreached(module);
	if (state.link != Link::OutOfChain || state.bridging)
		state.pinned = true;
	state.loaded = false;
	state.resident = state.pinned;
}

std::vector<std::string> ChainModel::Apply(Step step)
{
	std::vector<std::string> printed;
	switch (step)
	{
	case Step::LoadQuenchline:
		m_quenchline.loaded = m_quenchline.resident = true;
		Enable(Module::Quenchline);
		break;
	case Step::UnloadQuenchline:
		Unload(Module::Quenchline);
		break;
	case Step::LoadMirewatch:
		m_mirewatch.loaded = m_mirewatch.resident = true;
		m_mireEnable = 1;
		if (Enable(Module::Mirewatch))
			printed.push_back(kMireEnableText);
		break;
	case Step::UnloadMirewatch:
		// Disabled here, ahead of Unload, to learn whether there is a text to print.
		if (Disable(Module::Mirewatch))
			printed.push_back(kMireDisableText);
		Unload(Module::Mirewatch);
		break;
	case Step::MireEnableOff:
		m_mireEnable = 0;
		if (Disable(Module::Mirewatch))
			printed.push_back(kMireDisableText);
		break;
	case Step::MireEnableOn:
		m_mireEnable = 1;
		if (Enable(Module::Mirewatch))
			printed.push_back(kMireEnableText);
		break;
	}
	return printed;
}

int ChainModel::Call(Target target, std::deque<int> &script, int &baseCalls)
{
	if (target == Target::Base)
	{
		++baseCalls;
		if (script.empty())
			return -1;
		const int result = script.front();
		script.pop_front();
		return result;
	}
	const Module module = ModuleOf(target);
	const ModuleState &state = State(module);
	if (target == CheckOf(module))
		return ForwardChecking(module, script, baseCalls);
	if (state.ForwardsOnly())
		return Forward(module, script, baseCalls);
	if (module == Module::Mirewatch)
	{
		const int result = Call(state.saved, script, baseCalls);
		return result == 0 ? 25 : result;
	}
	for (;;)
	{
		const int result = Call(state.saved, script, baseCalls);
		if (result != 0)
			return result;
	}
}

int ChainModel::Forward(Module module, std::deque<int> &script, int &baseCalls)
{
	ModuleState &state = Mutable(module);
	if (state.link == Link::Checking)
	{
		state.calledByChecked = state.calledByChecked || state.inCheckedCall;
		return Call(state.saved, script, baseCalls);
	}
	const Target saved = state.saved;
	state.forwarded = true;
	state.slotAtForward = m_slot;
	if (m_slot == Of(module))
	{
		m_slot = state.saved;
		state.link = Link::OutOfChain;
	}
	return Call(saved, script, baseCalls);
}

int ChainModel::ForwardChecking(Module module, std::deque<int> &script, int &baseCalls)
{
	ModuleState &state = Mutable(module);
	const Target next = state.bridged;
	if (state.link != Link::Checking)
	{
		LeaveBridgeIfOnTop(module);
		return Call(next, script, baseCalls);
	}
	state.inCheckedCall = true;
	const int result = Call(next, script, baseCalls);
	state.inCheckedCall = false;
	if (state.calledByChecked)
		EndCheck(module, true);
	else if (--state.checkReceivesLeft == 0)
		EndCheck(module, false);
	return result;
}

void ChainModel::EndCheck(Module module, bool stillCalled)
{
	ModuleState &state = Mutable(module);
	state.link = Link::Active;
	if (stillCalled)
		HandOverFromCheck(module, state.bridged);
	else
	{
		state.saved = state.bridged;
		HandOverFromCheck(module, Of(module));
	}
}

int ChainModel::Receive(std::deque<int> script, int &baseCalls)
{
	baseCalls = 0;
	return Call(m_slot, script, baseCalls);
}

std::vector<Module> ChainModel::Chain() const
{
	std::vector<Module> chain;
	// A checking function leads to the hook it checks, a receive function to what it saved.
	for (Target at = m_slot; at != Target::Base && chain.size() < 8;)
	{
		const Module module = ModuleOf(at);
		const ModuleState &state = State(module);
		chain.push_back(module);
		at = at == CheckOf(module) ? state.bridged : state.saved;
	}
	return chain;
}

namespace
{
struct Counts
{
	int quenchlineLoads = 0;
	int mirewatchLoads = 0;
	int switches = 0; // during the current load of mirewatch
};

// Depth-first search: steps is shared and restored by pop_back, while model and counts are copies,
// so sibling branches start alike. A finished sequence is recorded and still extended, and the
// limits on loads and switches end the recursion.
void Extend(std::vector<Step> &steps, ChainModel model, Counts counts, int maxLoads, int maxSwitches,
	std::vector<std::vector<Step>> &out)
{
	const ModuleState &q = model.State(Module::Quenchline);
	const ModuleState &m = model.State(Module::Mirewatch);
	if (!q.loaded && !m.loaded && counts.quenchlineLoads > 0 && counts.mirewatchLoads > 0)
		out.push_back(steps);
	const Step all[] = {Step::LoadQuenchline, Step::UnloadQuenchline, Step::LoadMirewatch, Step::UnloadMirewatch,
		Step::MireEnableOff, Step::MireEnableOn};
	for (Step step : all)
	{
		if (!model.Allows(step))
			continue;
		Counts next = counts;
		if (step == Step::LoadQuenchline && ++next.quenchlineLoads > maxLoads)
			continue;
		if (step == Step::LoadMirewatch)
		{
			if (++next.mirewatchLoads > maxLoads)
				continue;
			next.switches = 0;
		}
		if ((step == Step::MireEnableOff || step == Step::MireEnableOn) && ++next.switches > maxSwitches)
			continue;
		ChainModel after = model;
		after.Apply(step);
		steps.push_back(step);
		Extend(steps, after, next, maxLoads, maxSwitches, out);
		steps.pop_back();
	}
}
} // namespace

// For example, one load each and no switches gives six sequences, the ways to interleave Qi Qr
// with Mi Mr.
std::vector<std::vector<Step>> AllSequences(int maxLoads, int maxSwitches)
{
	std::vector<std::vector<Step>> out;
	std::vector<Step> steps;
	Extend(steps, ChainModel(false, false), Counts{}, maxLoads, maxSwitches, out);
	return out;
}
} // namespace load_order
