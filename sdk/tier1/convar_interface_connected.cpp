// Console items reach the engine through the interface the library connection holds.
#include "convar.h"
#include "tier1.h"

ICvar *ConVar_ChangeNotifier()
{
	return g_pCVar;
}
