#include "vstdlib/default_cvar.h"

#include "icvar.h"
#include "tier1/convar.h"

namespace
{
// Keeps the items handed to it in its own list, newest first; an item that is already
// linked somewhere or reports itself registered is left alone.
class CDefaultCvar : public ICvar
{
public:
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override
	{
		if (pCommandBase->GetNext() != nullptr || pCommandBase->IsRegistered())
			return;
		pCommandBase->SetNext(m_pItems);
		m_pItems = pCommandBase;
	}

	// No global change callback is installed in vstdlib's own registry.
	void SDK_THISCALL CallGlobalChangeCallbacks(ConVar *, const char *) override {}

private:
	ConCommandBase *m_pItems = nullptr;
};

CDefaultCvar s_DefaultCvar;
} // namespace

ICvar *VStdLib_DefaultCvar()
{
	return &s_DefaultCvar;
}
