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

void ChainModel::Install(Module module)
{
	ModuleState &state = Mutable(module);
	// Still in the chain, the hook works again where it stands.
	if (!state.inChain)
		m_chain.insert(m_chain.begin(), module);
	state.inChain = true;
	state.active = true;
}

void ChainModel::LeaveIfOnTop(Module module)
{
	ModuleState &state = Mutable(module);
	if (state.inChain && m_chain.front() == module)
	{
		m_chain.erase(m_chain.begin());
		state.inChain = false;
	}
}

void ChainModel::Deactivate(Module module)
{
	LeaveIfOnTop(module);
	Mutable(module).active = false;
}

void ChainModel::Unload(Module module)
{
	ModuleState &state = Mutable(module);
	LeaveIfOnTop(module);
	if (state.inChain)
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
		Install(Module::Quenchline);
		break;
	case Step::UnloadQuenchline:
		Deactivate(Module::Quenchline);
		Unload(Module::Quenchline);
		break;
	case Step::LoadMirewatch:
		m_mirewatch.loaded = m_mirewatch.resident = true;
		m_mireEnable = 1;
		Install(Module::Mirewatch);
		printed.push_back(kMireEnableText);
		break;
	case Step::UnloadMirewatch:
		if (m_mirewatch.active)
			printed.push_back(kMireDisableText);
		Deactivate(Module::Mirewatch);
		Unload(Module::Mirewatch);
		break;
	case Step::MireEnableOff:
		m_mireEnable = 0;
		if (m_mirewatch.active)
			printed.push_back(kMireDisableText);
		Deactivate(Module::Mirewatch);
		break;
	case Step::MireEnableOn:
		m_mireEnable = 1;
		if (!m_mirewatch.active)
			printed.push_back(kMireEnableText);
		Install(Module::Mirewatch);
		break;
	}
	return printed;
}

int ChainModel::Call(const std::vector<Module> &chain, size_t index, std::deque<int> &script, int &baseCalls)
{
	if (index == chain.size())
	{
		++baseCalls;
		if (script.empty())
			return -1;
		const int result = script.front();
		script.pop_front();
		return result;
	}
	const Module module = chain[index];
	const ModuleState &state = State(module);
	if (!state.active)
	{
		LeaveIfOnTop(module);
		return Call(chain, index + 1, script, baseCalls);
	}
	if (module == Module::Mirewatch)
	{
		const int result = Call(chain, index + 1, script, baseCalls);
		return result == 0 ? 25 : result;
	}
	for (;;)
	{
		const int result = Call(chain, index + 1, script, baseCalls);
		if (result != 0)
			return result;
	}
}

int ChainModel::Receive(std::deque<int> script, int &baseCalls)
{
	baseCalls = 0;
	// The call runs down the chain as it was when it started.
	const std::vector<Module> chain = m_chain;
	return Call(chain, 0, script, baseCalls);
}

namespace
{
struct Counts
{
	int quenchlineLoads = 0;
	int mirewatchLoads = 0;
	int switches = 0; // during the current load of mirewatch
};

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

std::vector<std::vector<Step>> AllSequences(int maxLoads, int maxSwitches)
{
	std::vector<std::vector<Step>> out;
	std::vector<Step> steps;
	Extend(steps, ChainModel(false, false), Counts{}, maxLoads, maxSwitches, out);
	return out;
}
} // namespace load_order
