// The engine-server interface, version "VEngineServer021": 100 slots, no destructor and no
// overloads, so the slot numbers are the same on both ABIs. The modules use slot 2 (is the
// server dedicated), 18 (an edict's index), 20 (a client's net channel: null for an empty
// slot and for a bot), 49 and 50 (a console command's arguments) and 54 (the game
// directory); the stand-in engine implements those (and 19), and every other slot answers
// nothing there.
#ifndef SDK_EIFACE_H
#define SDK_EIFACE_H

#include <stddef.h>

#include "edict.h"
#include "platform.h"

class INetChannelInfo;

// Describes the engine's server-side object as a table of 100 virtual methods, so that a module
// can call the real engine through the pointer it gets for this version name. A call compiles to a
// slot number, never a name, so the order and signatures of the methods must match the engine's
// table exactly. Against the real engine the bodies written here do not run; they serve classes in
// this system that derive from the interface and override only part of it. Two methods are pure
// and must be overridden, while the rest return zero, false, null or -1 and write nothing to their
// arguments.
#define INTERFACEVERSION_VENGINESERVER "VEngineServer021"

class Vector;
class bf_write;
class ServerClass;
class IRecipientFilter;
class SendTable;
class VPlane;
class CTerrainModParams;
class ICollideable;
class ISpatialPartition;
class IScratchPad3D;
class CCheckTransmitInfo;
class CSharedEdictChangeInfo;
class IChangeInfoAccessor;
struct con_nprint_s;
struct client_textmessage_t;
struct PVSInfo_t;
// Never defined here, as slots 41 and 83 use it only by reference and pointer. The bit count is
// part of the type, so CBitVec<255> and CBitVec<2048> are unrelated and cannot be exchanged.
template <int BITS> class CBitVec;
// The fixed underlying type makes this a complete type without its enumerators, so slot 27 can
// take it by value, passed as an int. Without ": int" standard C++ would reject the declaration.
// TerrainModType needs the same for slot 70.
enum soundlevel_t : int;
enum TerrainModType : int;
// Only another spelling of unsigned char, so slots 61 and 65 take the same pointer type as slots
// 12 and 13.
typedef unsigned char byte;

// Keep every method in place, even those nobody calls. If one more were added before slot 54,
// GetGameDir would compile to slot 55, where the engine has CompareFileTime. On 32-bit Windows
// that callee would remove 12 bytes of arguments although the caller pushed 8, so the stack
// pointer would be wrong on return, besides the wrong method having run.
class IVEngineServer
{
public:
	virtual void SDK_THISCALL ChangeLevel(const char *, const char *) {}                                     // 0
	virtual int SDK_THISCALL IsMapValid(const char *) { return 0; }                                          // 1
	// Pure, so that a derived class which forgets it cannot be instantiated, instead of quietly
	// reporting a server that is not dedicated.
	virtual bool SDK_THISCALL IsDedicatedServer() = 0;                                                       // 2
	virtual int SDK_THISCALL IsInEditMode() { return 0; }                                                    // 3
	virtual int SDK_THISCALL PrecacheModel(const char *, bool) { return 0; }                                 // 4
	virtual int SDK_THISCALL PrecacheSentenceFile(const char *, bool) { return 0; }                          // 5
	virtual int SDK_THISCALL PrecacheDecal(const char *, bool) { return 0; }                                 // 6
	virtual int SDK_THISCALL PrecacheGeneric(const char *, bool) { return 0; }                               // 7
	virtual bool SDK_THISCALL IsModelPrecached(const char *) const { return false; }                         // 8
	virtual bool SDK_THISCALL IsDecalPrecached(const char *) const { return false; }                         // 9
	virtual bool SDK_THISCALL IsGenericPrecached(const char *) const { return false; }                       // 10
	virtual int SDK_THISCALL GetClusterForOrigin(const Vector &) { return 0; }                               // 11
	// The default reports 0 and leaves the output buffer as it was, so a caller must not read the
	// buffer on the strength of the call alone.
	virtual int SDK_THISCALL GetPVSForCluster(int, int, unsigned char *) { return 0; }                       // 12
	virtual bool SDK_THISCALL CheckOriginInPVS(const Vector &, const unsigned char *, int) { return false; } // 13
	virtual bool SDK_THISCALL CheckBoxInPVS(const Vector &, const Vector &, const unsigned char *, int)
	{
		return false;
	}                                                                                        // 14
	virtual int SDK_THISCALL GetPlayerUserId(const edict_t *) { return 0; }                  // 15
	virtual const char *SDK_THISCALL GetPlayerNetworkIDString(const edict_t *) { return 0; } // 16
	virtual int SDK_THISCALL GetEntityCount() { return 0; }                                  // 17
	// The default 0 cannot be told from a real answer, since index 0 is the world entity in
	// Source.
	virtual int SDK_THISCALL IndexOfEdict(const edict_t *) { return 0; }                     // 18
	virtual edict_t *SDK_THISCALL PEntityOfEntIndex(int) { return 0; }                       // 19
	virtual INetChannelInfo *SDK_THISCALL GetPlayerNetInfo(int) { return 0; }                // 20
	virtual edict_t *SDK_THISCALL CreateEdict(int) { return 0; }                             // 21
	virtual void SDK_THISCALL RemoveEdict(edict_t *) {}                                      // 22
	// Memory goes back through the slot that matches its source: 23 pairs with 24, and 25 with 26.
	// The defaults allocate nothing and return null.
	virtual void *SDK_THISCALL PvAllocEntPrivateData(long) { return 0; }                     // 23
	virtual void SDK_THISCALL FreeEntPrivateData(void *) {}                                  // 24
	virtual void *SDK_THISCALL SaveAllocMemory(size_t, size_t) { return 0; }                 // 25
	virtual void SDK_THISCALL SaveFreeMemory(void *) {}                                      // 26
	virtual void SDK_THISCALL EmitAmbientSound(int, const Vector &, const char *, float, soundlevel_t, int, int, float)
	{
	}                                                                                                       // 27
	virtual void SDK_THISCALL FadeClientVolume(const edict_t *, float, float, float, float) {}              // 28
	virtual int SDK_THISCALL SentenceGroupPick(int, char *, int) { return 0; }                              // 29
	virtual int SDK_THISCALL SentenceGroupPickSequential(int, char *, int, int, int) { return 0; }          // 30
	virtual int SDK_THISCALL SentenceIndexFromName(const char *) { return 0; }                              // 31
	virtual const char *SDK_THISCALL SentenceNameFromIndex(int) { return 0; }                               // 32
	virtual int SDK_THISCALL SentenceGroupIndexFromName(const char *) { return 0; }                         // 33
	virtual const char *SDK_THISCALL SentenceGroupNameFromIndex(int) { return 0; }                          // 34
	// The literal 0 converts to 0.0f. The float return type has to stay, because 32-bit x86 code
	// returns floats in a floating-point register and integers in eax.
	virtual float SDK_THISCALL SentenceLength(int) { return 0; }                                            // 35
	virtual void SDK_THISCALL ServerCommand(const char *) {}                                                // 36
	virtual void SDK_THISCALL ServerExecute() {}                                                            // 37
	// Variadic, so it carries no SDK_THISCALL: a variadic member cannot be thiscall. On Windows
	// the object goes on the stack as a hidden first argument and the caller removes the
	// arguments; slots 46 and 47 follow the same rule.
	virtual void ClientCommand(edict_t *, const char *, ...) {}                                             // 38, cdecl
	virtual void SDK_THISCALL LightStyle(int, const char *) {}                                              // 39
	virtual void SDK_THISCALL StaticDecal(const Vector &, int, int, int, bool) {}                           // 40
	virtual void SDK_THISCALL Message_DetermineMulticastRecipients(bool, const Vector &, CBitVec<255> &) {} // 41
	virtual bf_write *SDK_THISCALL EntityMessageBegin(int, ServerClass *, bool) { return 0; }               // 42
	// In the engine's message protocol, slot 42 or 43 opens a message, the caller writes into the
	// returned buffer, and slot 44 ends it. The default returns null, so there is no buffer to
	// write to.
	virtual bf_write *SDK_THISCALL UserMessageBegin(IRecipientFilter *, int) { return 0; }                  // 43
	virtual void SDK_THISCALL MessageEnd() {}                                                               // 44
	virtual void SDK_THISCALL ClientPrintf(edict_t *, const char *) {}                                      // 45
	virtual void Con_NPrintf(int, const char *, ...) {}                                                     // 46, cdecl
	virtual void Con_NXPrintf(const struct con_nprint_s *, const char *, ...) {}                            // 47, cdecl
	virtual const char *SDK_THISCALL Cmd_Args() { return 0; }                                               // 48
	// Agrees with its neighbours' defaults: a count of 0 goes with null from Cmd_Args and
	// Cmd_Argv, so a loop bounded by the count never touches a null argument.
	virtual int SDK_THISCALL Cmd_Argc() { return 0; }                                                       // 49
	virtual char *SDK_THISCALL Cmd_Argv(int) { return 0; }                                                  // 50
	virtual void SDK_THISCALL SetView(const edict_t *, const edict_t *) {}                                  // 51
	virtual float SDK_THISCALL Time() { return 0; }                                                         // 52
	virtual void SDK_THISCALL CrosshairAngle(const edict_t *, float, float) {}                              // 53
	// Writes the game directory, zero-terminated within maxlength bytes, into pGetDir.
	virtual void SDK_THISCALL GetGameDir(char *pGetDir, int maxlength) = 0;                   // 54
	// The default returns 0 without storing through the int pointer, so the caller's variable
	// keeps whatever it held before the call.
	virtual int SDK_THISCALL CompareFileTime(const char *, const char *, int *) { return 0; } // 55
	virtual bool SDK_THISCALL LockNetworkStringTables(bool) { return false; }                 // 56
	virtual edict_t *SDK_THISCALL CreateFakeClient(const char *) { return 0; }                // 57
	virtual const char *SDK_THISCALL GetClientConVarValue(int, const char *) { return 0; }    // 58
	virtual const char *SDK_THISCALL ParseFile(const char *, char *, int) { return 0; }       // 59
	// The Windows headers define CopyFile as a macro. A source file that includes them first sees
	// this method under the replaced name, but its slot number does not change.
	virtual bool SDK_THISCALL CopyFile(const char *, const char *) { return false; }          // 60
	virtual void SDK_THISCALL ResetPVS(byte *, int) {}                                        // 61
	virtual void SDK_THISCALL AddOriginToPVS(const Vector &) {}                               // 62
	virtual void SDK_THISCALL SetAreaPortalState(int, int) {}                                 // 63
	virtual void SDK_THISCALL PlaybackTempEntity(IRecipientFilter &, float, const void *, const SendTable *, int) {
	}                                                                                                            // 64
	virtual int SDK_THISCALL CheckHeadnodeVisible(int, const byte *, int) { return 0; }                          // 65
	virtual int SDK_THISCALL CheckAreasConnected(int, int) { return 0; }                                         // 66
	virtual int SDK_THISCALL GetArea(const Vector &) { return 0; }                                               // 67
	virtual void SDK_THISCALL GetAreaBits(int, unsigned char *, int) {}                                          // 68
	virtual bool SDK_THISCALL GetAreaPortalPlane(const Vector &, int, VPlane *) { return false; }                // 69
	virtual void SDK_THISCALL ApplyTerrainMod(TerrainModType, const CTerrainModParams &) {}                      // 70
	virtual bool SDK_THISCALL LoadGameState(const char *, bool) { return false; }                                // 71
	virtual void SDK_THISCALL LoadAdjacentEnts(const char *, const char *) {}                                    // 72
	virtual void SDK_THISCALL ClearSaveDir() {}                                                                  // 73
	virtual const char *SDK_THISCALL GetMapEntitiesString() { return 0; }                                        // 74
	virtual client_textmessage_t *SDK_THISCALL TextMessageGet(const char *) { return 0; }                        // 75
	virtual void SDK_THISCALL LogPrint(const char *) {}                                                          // 76
	virtual void SDK_THISCALL BuildEntityClusterList(edict_t *, PVSInfo_t *) {}                                  // 77
	virtual void SDK_THISCALL SolidMoved(edict_t *, ICollideable *, const Vector *) {}                           // 78
	virtual void SDK_THISCALL TriggerMoved(edict_t *) {}                                                         // 79
	virtual ISpatialPartition *SDK_THISCALL CreateSpatialPartition(const Vector &, const Vector &) { return 0; } // 80
	virtual void SDK_THISCALL DestroySpatialPartition(ISpatialPartition *) {}                                    // 81
	virtual void SDK_THISCALL DrawMapToScratchPad(IScratchPad3D *, unsigned long) {}                             // 82
	// The parameter is 1 << 11 = 2048 bits. The default is a null pointer, not an empty set, so it
	// must be tested before use.
	virtual const CBitVec<(1 << 11)> *SDK_THISCALL GetEntityTransmitBitsForClient(int) { return 0; }             // 83
	virtual bool SDK_THISCALL IsPaused() { return false; }                                                       // 84
	virtual void SDK_THISCALL ForceExactFile(const char *) {}                                                    // 85
	virtual void SDK_THISCALL ForceModelBounds(const char *, const Vector &, const Vector &) {}                  // 86
	virtual void SDK_THISCALL ClearSaveDirAfterClientLoad() {}                                                   // 87
	virtual void SDK_THISCALL SetFakeClientConVarValue(edict_t *, const char *, const char *) {}                 // 88
	virtual void SDK_THISCALL InsertServerCommand(const char *) {}                                               // 89
	virtual void SDK_THISCALL ForceSimpleMaterial(const char *) {}                                               // 90
	virtual int SDK_THISCALL IsInCommentaryMode() { return 0; }                                                  // 91
	virtual void SDK_THISCALL SetAreaPortalStates(const int *, const int *, int) {}                              // 92
	virtual void SDK_THISCALL NotifyEdictFlagsChange(int) {}                                                     // 93
	virtual const CCheckTransmitInfo *SDK_THISCALL GetPrevCheckTransmitInfo(edict_t *) { return 0; }             // 94
	virtual CSharedEdictChangeInfo *SDK_THISCALL GetSharedEdictChangeInfo() { return 0; }                        // 95
	virtual void SDK_THISCALL AllowImmediateEdictReuse() {}                                                      // 96
	virtual bool SDK_THISCALL IsInternalBuild() { return false; }                                                // 97
	virtual IChangeInfoAccessor *SDK_THISCALL GetChangeAccessor(const edict_t *) { return 0; }                   // 98
	// The cookie is a plain int that ties this request to its later answer, where it returns as
	// iCookie in OnQueryCvarValueFinished of the server-plugin interface. The default -1 stands
	// apart from the zeros used elsewhere. As the last slot, 99 also fixes the table's length.
	virtual QueryCvarCookie_t SDK_THISCALL StartQueryCvarValue(edict_t *, const char *) { return -1; }           // 99

protected:
	// Protected and not virtual, so it takes no slot and code holding an interface pointer cannot
	// delete the object, which belongs to the engine.
	~IVEngineServer() {}
};

#endif // SDK_EIFACE_H
