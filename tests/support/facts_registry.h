// An engine-side registry of console items written only from the facts of the hosts'
// binary layout (console_item_slots.h): what the real registry does with an item handed to
// it, where each item is found by walking the next links and calling GetName, variables of
// one name are joined through m_pParent, and values are read as the inline accessors read
// them. A module's items handed to it show whether they work with the real engine's code.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "console_item_slots.h"

class FactsRegistry
{
public:
	enum class Outcome
	{
		Listed,
		Linked,
		Clash,
		Ignored
	};

	Outcome Register(void *pItem)
	{
		using namespace console_item_slots;
		if (Next(pItem) != nullptr || IsRegistered(pItem))
			return Outcome::Ignored;
		void *pFound = Find(Name(pItem));
		if (pFound != nullptr && IsCommand(pFound))
			pFound = nullptr; // the registry looks for a variable of that name
		if (pFound == nullptr)
		{
			SetField<void *>(pItem, kNext, m_pHead);
			m_pHead = pItem;
			return Outcome::Listed;
		}
		if (IsCommand(pItem))
			return Outcome::Clash;
		SetField<void *>(pItem, kParent, Field<void *>(pFound, kParent));
		return Outcome::Linked;
	}

	// Case-insensitive, newest first.
	void *Find(const std::string &name) const
	{
		for (void *pItem = m_pHead; pItem != nullptr; pItem = console_item_slots::Next(pItem))
		{
			if (EqualsIgnoringCase(console_item_slots::Name(pItem), name))
				return pItem;
		}
		return nullptr;
	}

	// Every listed item's name, from the head.
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (void *pItem = m_pHead; pItem != nullptr; pItem = console_item_slots::Next(pItem))
			names.push_back(console_item_slots::Name(pItem));
		return names;
	}

private:
	static bool EqualsIgnoringCase(const std::string &a, const std::string &b)
	{
		return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
			return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
		});
	}

	void *m_pHead = nullptr;
};
