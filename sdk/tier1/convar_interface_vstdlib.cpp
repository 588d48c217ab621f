// Console items reach the engine through vstdlib.
#include "convar.h"
#include "vstdlib/cvar.h"

ICvar *ConVar_ChangeNotifier()
{
	return GetCVarIF();
}
