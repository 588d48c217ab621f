// Console items operated as the engine operates them: by slot number, through raw
// function pointers, on whatever object a module registered.
#pragma once

#include "raw_slot.h"
#include "tier1/convar.h"

namespace console_item_slots
{
constexpr int kDestructorSlot = 0;

inline int Index(int hostSlot)
{
	return raw_slot::VtableIndex(hostSlot, kDestructorSlot);
}

inline bool IsCommand(ConCommandBase *pItem)
{
	return raw_slot::Call<bool>(pItem, Index(1));
}

inline int Flags(ConCommandBase *pItem)
{
	return raw_slot::Call<int>(pItem, Index(4));
}

inline const char *Name(ConCommandBase *pItem)
{
	return raw_slot::Call<const char *>(pItem, Index(5));
}

inline const char *HelpText(ConCommandBase *pItem)
{
	return raw_slot::Call<const char *>(pItem, Index(6));
}

// A variable's text set from the console.
inline void SetValue(ConCommandBase *pVar, const char *pText)
{
	raw_slot::Call<void>(pVar, Index(10), pText);
}

inline const char *GetString(ConCommandBase *pVar)
{
	return raw_slot::Call<const char *>(pVar, Index(11));
}

// A command issued at the console.
inline void Dispatch(ConCommandBase *pCommand)
{
	raw_slot::Call<void>(pCommand, Index(10));
}
} // namespace console_item_slots
