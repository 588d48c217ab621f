/*
 * Reduces mire_kernel to one flag and tells the kernel shield only when that flag flips;
 * CountReceive passes the flag on when it settles a socket. The status also depends on the hook's
 * state.
 */
#include <string.h>

#include "count_receive.h"
#include "metamod/ISmmAPI.h"
#include "mirewatch_mm.h"
#include "number_warning.h"
#include "shield_setting.h"
#include "tier1/convar.h"

namespace
{
void PrintThroughHost(const char *pText)
{
	g_pHostApi->ConPrint(pText);
}
} // namespace

CKernelShield g_KernelShield("Mirewatch", "counted in the plugin", PrintThroughHost, PrintThroughHost);
bool g_bKernelWanted = false;

void OnKernelChanged(ConVar *var, const char *pOldString)
{
	if (strcmp(var->GetString(), pOldString) == 0)
		return;
	WarnUnlessNumber(var, pOldString);
	const bool bWanted = var->GetInt() == 1;
	// Going from 0 to 2 changes the text but both mean off, so the shield is not disturbed.
	if (bWanted == g_bKernelWanted)
		return;
	g_bKernelWanted = bWanted;
	g_KernelShield.SettingChanged(bWanted ? var->GetName() : nullptr);
}

void PrintKernelShieldStatus()
{
	const bool bOut = g_HookLink.IsKnownOutOfReceivePath();
	if (bOut && g_KernelShield.TracksSockets())
		g_KernelShield.Release();
	g_KernelShield.PrintStatus(g_bKernelWanted && g_bHookInstalled && !bOut);
}
