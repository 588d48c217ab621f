// Captures what tier0's Msg and Warning print while the object lives.
#pragma once

#include <string>

#include "tier0/dbg.h"

class ConsoleCapture
{
public:
	ConsoleCapture()
	{
		Active() = this;
		SpewOutputFunc(Receive);
	}
	~ConsoleCapture()
	{
		SpewOutputFunc(nullptr);
		Active() = nullptr;
	}
	ConsoleCapture(const ConsoleCapture &) = delete;
	ConsoleCapture &operator=(const ConsoleCapture &) = delete;

	// Everything printed through Msg, in order.
	std::string messages;
	// Everything printed through Warning, in order.
	std::string warnings;

	void Clear()
	{
		messages.clear();
		warnings.clear();
	}

private:
	static ConsoleCapture *&Active()
	{
		static ConsoleCapture *s_pActive = nullptr;
		return s_pActive;
	}
	static SpewRetval_t Receive(SpewType_t type, const char *pText)
	{
		if (ConsoleCapture *pCapture = Active())
			(type == SPEW_WARNING ? pCapture->warnings : pCapture->messages) += pText;
		return SPEW_CONTINUE;
	}
};
