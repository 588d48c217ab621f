// Console items operated as the engine and Metamod:Source operate them, written only from
// the facts of the hosts' binary layout: virtuals called by their raw vtable index with the
// host's calling convention, fields read and written at their raw offsets, and the SDK's
// inline accessors as they compile into the caller. Nothing here uses this project's
// declarations of the item classes, so a slip in those shows as a wrong result.
#pragma once

#include <cstddef>
#include <cstring>

#include "raw_slot.h"

namespace console_item_slots
{
// A virtual's index in the vtable: Windows (one destructor slot) / Linux (two).
struct Slot
{
	int windows;
	int linux;

	constexpr int Index() const
	{
#if defined(PLATFORM_WINDOWS)
		return windows;
#else
		return linux;
#endif
	}
};

// ConCommandBase, first declared there.
constexpr Slot kIsCommand{1, 2};
constexpr Slot kIsBitSet{2, 3};
constexpr Slot kAddFlags{3, 4};
constexpr Slot kGetName{4, 5};
constexpr Slot kGetHelpText{5, 6};
constexpr Slot kIsRegistered{6, 7};
constexpr Slot kCreate{7, 8};
constexpr Slot kInit{8, 9};
// ConCommand.
constexpr Slot kAutoCompleteSuggest{9, 10};
constexpr Slot kCanAutoComplete{10, 11};
constexpr Slot kDispatch{11, 12};
constexpr Slot kCommandCreate{12, 13};
// ConVar: the SetValue group in each compiler's order.
constexpr Slot kSetValueInt{9, 12};
constexpr Slot kSetValueFloat{10, 11};
constexpr Slot kSetValueString{11, 10};
constexpr Slot kInternalSetValue{12, 13};
constexpr Slot kInternalSetFloatValue{13, 14};
constexpr Slot kInternalSetIntValue{14, 15};
constexpr Slot kClampValue{15, 16};
constexpr Slot kChangeStringValue{16, 17};
constexpr Slot kVarCreate{17, 18};

// Field offsets, the same on both 32-bit ABIs (the value after each). A 64-bit build lays
// the same fields out by the same rules with 8-byte pointers.
constexpr size_t P = sizeof(void *);
constexpr size_t kNext = P;                                      // 0x04
constexpr size_t kRegistered = 2 * P;                            // 0x08
constexpr size_t kName = 3 * P;                                  // 0x0C
constexpr size_t kHelpString = 4 * P;                            // 0x10
constexpr size_t kFlags = 5 * P;                                 // 0x14
constexpr size_t kBaseSize = 6 * P;                              // 24
constexpr size_t kCommandCallback = 6 * P;                       // 0x18
constexpr size_t kCompletionCallback = 7 * P;                    // 0x1C
constexpr size_t kHasCompletionCallback = 8 * P;                 // 0x20
constexpr size_t kCommandSize = 9 * P;                           // 36
constexpr size_t kParent = 6 * P;                                // 0x18
constexpr size_t kDefaultValue = 7 * P;                          // 0x1C
constexpr size_t kString = 8 * P;                                // 0x20
constexpr size_t kStringLength = 9 * P;                          // 0x24
constexpr size_t kFloatValue = 9 * P + 4;                        // 0x28
constexpr size_t kIntValue = 9 * P + 8;                          // 0x2C
constexpr size_t kHasMin = 9 * P + 12;                           // 0x30
constexpr size_t kMinValue = 9 * P + 16;                         // 0x34
constexpr size_t kHasMax = 9 * P + 20;                           // 0x38
constexpr size_t kMaxValue = 9 * P + 24;                         // 0x3C
constexpr size_t kChangeCallback = (9 * P + 28 + P - 1) / P * P; // 0x40
constexpr size_t kVarSize = kChangeCallback + P;                 // 68
constexpr int kNeverAsString = 0x1000;

template <typename T> T Field(const void *pItem, size_t offset)
{
	T value;
	std::memcpy(&value, static_cast<const char *>(pItem) + offset, sizeof(value));
	return value;
}

template <typename T> void SetField(void *pItem, size_t offset, T value)
{
	std::memcpy(static_cast<char *>(pItem) + offset, &value, sizeof(value));
}

template <typename R, typename... Args> R Call(const void *pItem, Slot slot, Args... args)
{
	return raw_slot::Call<R, Args...>(const_cast<void *>(pItem), slot.Index(), args...);
}

inline bool IsCommand(const void *pItem)
{
	return Call<bool>(pItem, kIsCommand);
}

inline const char *Name(const void *pItem)
{
	return Call<const char *>(pItem, kGetName);
}

inline const char *HelpText(const void *pItem)
{
	return Call<const char *>(pItem, kGetHelpText);
}

inline bool IsRegistered(const void *pItem)
{
	return Call<bool>(pItem, kIsRegistered);
}

inline int Flags(const void *pItem)
{
	return Field<int>(pItem, kFlags);
}

inline void *Next(const void *pItem)
{
	return Field<void *>(pItem, kNext);
}

// A variable's text set from the console.
inline void SetValue(void *pVar, const char *pText)
{
	Call<void>(pVar, kSetValueString, pText);
}

// A command issued at the console.
inline void Dispatch(void *pCommand)
{
	Call<void>(pCommand, kDispatch);
}

// The inline accessors: every read goes through the parent at +0x18.
inline int GetInt(const void *pVar)
{
	return Field<int>(Field<void *>(pVar, kParent), kIntValue);
}

inline float GetFloat(const void *pVar)
{
	return Field<float>(Field<void *>(pVar, kParent), kFloatValue);
}

inline const char *GetString(const void *pVar)
{
	if ((Field<int>(pVar, kFlags) & kNeverAsString) != 0) // this item's own flags
		return "FCVAR_NEVER_AS_STRING";
	const char *pText = Field<const char *>(Field<void *>(pVar, kParent), kString);
	return pText != nullptr ? pText : "";
}

inline const char *GetDefault(const void *pVar)
{
	return Field<const char *>(Field<void *>(pVar, kParent), kDefaultValue);
}
} // namespace console_item_slots
