#include "attack_mode.h"
#include "console_items.h"
#include "filter_receive.h"
#include "player_tracking.h"
#include "shield_setting.h"
#include "tier0/dbg.h"

namespace
{
void PrintWarning(const char *pText)
{
	Warning("%s", pText);
}

void PrintMessage(const char *pText)
{
	Msg("%s", pText);
}
} // namespace

CKernelShield g_KernelShield("Quenchline", "filtered in the plugin", PrintWarning, PrintMessage);

void KernelSettingChanged(ConVar *pVar, const char *)
{
	g_KernelShield.SettingChanged(pVar->GetInt() != 0 ? pVar->GetName() : nullptr);
}

bool KernelShieldWanted()
{
	return qln_kernel.GetInt() != 0;
}

bool KernelShieldCanAct()
{
	return KernelShieldWanted() && qln_enable.GetInt() != 0 && !g_FilterLink.IsKnownOutOfReceivePath();
}

void PrintKernelShieldStatus()
{
	g_KernelShield.PrintStatus(KernelShieldCanAct());
	if (PlayerTrackingWanted() && KernelShieldWanted())
		PrintAttackModeStatus();
}
