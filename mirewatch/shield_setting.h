// mirewatch_mm's kernel shield (kernel_shield.h) and what mire_kernel does with it.
#ifndef MIREWATCH_SHIELD_SETTING_H
#define MIREWATCH_SHIELD_SETTING_H

#include "kernel_shield.h"

class ConVar;

extern CKernelShield g_KernelShield;

// mire_kernel is on: its integer value is exactly 1, the rule of mire_enable. Off at load.
extern bool g_bKernelWanted;

// Change callback of mire_kernel: setting the text it already had does nothing; otherwise
// every socket is settled afresh at its next receive, and switched on, the shield confirms
// once it settles how many sockets carry it (on Windows, the first time, it says that there
// is no kernel filter).
void OnKernelChanged(ConVar *var, const char *pOldString);

// mire_status's lines about the shield: while it can act (mire_kernel on, the hook
// installed and in the receive path) or while a shield program is on a socket. Found out of
// the receive path here, the shield comes off: the module has no frame call to notice it.
void PrintKernelShieldStatus();

#endif // MIREWATCH_SHIELD_SETTING_H
