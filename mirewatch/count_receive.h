// The receive function that counts empty datagrams per sender, and switching it in and
// out of the engine's receive slot.
#ifndef MIREWATCH_COUNT_RECEIVE_H
#define MIREWATCH_COUNT_RECEIVE_H

#include "receive_slot.h"

// What the engine is told in place of 0 for an empty datagram.
const int EMPTY_DATAGRAM_RESULT = 25;

extern bool g_bHookInstalled;
extern ReceiveHook g_pfnSavedReceive;

// Calls the saved function; counts an empty datagram against its sender and reports
// EMPTY_DATAGRAM_RESULT for it, and hands every other result back unchanged.
int CountReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

// Adds one empty datagram for the sender with these address bytes (0 to 255 each).
void RecordAttacker(int octet1, int octet2, int octet3, int octet4);

void ClearAttackers();

// Each prints its message only when it changes the slot.
void InstallHook();
void RemoveHook();

// Prints the hook's state in the words InstallHook and RemoveHook use.
void PrintHookState();

#endif // MIREWATCH_COUNT_RECEIVE_H
