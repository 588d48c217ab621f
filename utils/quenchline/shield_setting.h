// quenchline's kernel shield (kernel_shield.h) and what qln_kernel does with it.
#ifndef QUENCHLINE_SHIELD_SETTING_H
#define QUENCHLINE_SHIELD_SETTING_H

#include "kernel_shield.h"
#include "tier1/convar.h"

extern CKernelShield g_KernelShield;

// qln_kernel's change callback: every socket is settled afresh at its next receive; switched
// on, the shield confirms once it settles how many sockets carry it (on Windows, the first
// time, it says that there is no kernel filter).
void KernelSettingChanged(ConVar *pVar, const char *pOldText);

// Whether the shield should be up: qln_kernel is not 0 (read at each settling).
bool KernelShieldWanted();
// Whether it can act: wanted, qln_enable on, and the filter in the receive path.
bool KernelShieldCanAct();

// qln_status's lines about the shield: while it can act (KernelShieldCanAct) or while a shield program is on a socket; then, while
// qln_players and qln_kernel are not 0, attack mode's (attack_mode.h).
void PrintKernelShieldStatus();

#endif // QUENCHLINE_SHIELD_SETTING_H
