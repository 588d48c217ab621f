// Compiled by both sides of the layout comparison: by MinGW as part of the Windows build
// (its debug information is what the comparison reads), and by clang's model of the hosts'
// compiler, whose vftable and record dumps it is compared with. Each line of the class table
// lays its class out and computes its vftables.
#include "eiface.h"
#include "game/server/iplayerinfo.h"
#include "globalvars_base.h"
#include "icvar.h"
#include "igameevents.h"
#include "inetchannelinfo.h"
#include "interface.h"
#include "iserverplugin.h"
#include "metamod/ISmmAPI.h"
#include "metamod/ISmmPlugin.h"
#include "mirewatch_mm.h"
#include "server_plugin.h"
#include "tier0/cpu.h"
#include "tier0/memalloc.h"
#include "tier0/vcr.h"
#include "tier1/convar.h"

#define LAYOUT_CLASS(name, member)                                                                                     \
	extern const auto g_LayoutProbeMember_##name = &name::member;                                                      \
	extern const unsigned g_LayoutProbeSize_##name = sizeof(name);
#define LAYOUT_RECORD(name) extern const unsigned g_LayoutProbeSize_##name = sizeof(name);
#include "layout_classes.h"
