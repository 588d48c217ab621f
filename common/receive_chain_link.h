// A module's link in the chain of receive hooks that runs through the engine's receive slot
// (receive_slot.h). Modules take the slot over one after another, each calling the function
// it saved, and may leave in any order: a link beneath another hook cannot give the slot back
// without taking that hook out with it, so it stays in the chain until it is on top again.
//
// The link keeps no state of its own: it works over three of the module's own names, the
// function it saved and two flags, so that the receive function tests a module-wide flag:
//
// | state        | active flag | transparent flag | the module's receive function      | status                                                    |
// |--------------|-------------|------------------|------------------------------------|-----------------------------------------------------------|
// | out of chain | false       | false            | not reached through the slot       | at load and after leaving; the library may go             |
// | active       | true        | false            | does the module's work             | after Enable, until Disable                               |
// | transparent  | false       | true             | ForwardWhileLeaving: forwards only | after Disable beneath another hook, until it is on top;   |
// |              |             |                  |                                    | the library must stay in memory (PrepareUnload pins it)   |
//
// Enable makes the link active from any state; Disable leaves the chain when the link is on
// top and goes transparent otherwise; a transparent link leaves by itself once a receive
// finds it in the slot again. The two flags are never both set, so a receive function tests
// one of them to know what to do.
#ifndef COMMON_RECEIVE_CHAIN_LINK_H
#define COMMON_RECEIVE_CHAIN_LINK_H

#include "receive_slot.h"

// What a module does at unload when its library cannot be kept in memory beneath another
// hook (PrepareUnload).
enum UnkeptLibraryChoice
{
	// Give the slot back whatever it holds, taking the hooks above out of the receive path.
	UNKEPT_LIBRARY_TAKES_SLOT_BACK,
	// Refuse to unload and stay in the chain, transparent.
	UNKEPT_LIBRARY_STAYS_LOADED
};

class CReceiveChainLink
{
public:
	// pfnOwn is the module's receive function; the others are the module's own names for
	// the function it replaced and the two flags of the table above.
	constexpr CReceiveChainLink(ReceiveHook pfnOwn, ReceiveHook &pfnSaved, bool &bActive, bool &bTransparent)
		: m_pfnOwn(pfnOwn), m_pfnSaved(pfnSaved), m_bActive(bActive), m_bTransparent(bTransparent)
	{
	}

	bool IsInChain() const { return m_bActive || m_bTransparent; }

	// Makes the link active. Out of the chain it saves what the slot holds and takes the slot
	// over, unless the slot holds its own function already (it must never save, and call,
	// itself); in the chain it works again where it stands and keeps what it saved. Returns
	// whether it was not active before.
	bool Enable();

	// Makes the link inactive: gives the slot back while it holds the module's function,
	// otherwise stays in the chain, transparent. Returns whether it was active before.
	bool Disable();

	// A transparent link that finds its function in the slot gives the slot back and leaves
	// the chain: nothing above calls it any more. Returns whether it is still in the chain.
	bool LeaveIfOnTop();

	// The receive function of a transparent link: leaves if on top, then calls the saved
	// function with the six arguments.
	int ForwardWhileLeaving(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

	// Writes the saved function into the slot whatever it holds, taking any hook above out of
	// the receive path with it, and leaves the chain.
	void ForceOut();

	// At the module's unload, once it is inactive: whether the library may go. Out of the
	// chain it may. Still in the chain, its code must outlive the host's unload, so the library
	// is pinned (library_pin.h); when that fails, one Warning naming pModuleName says so and
	// the choice decides: the slot goes back (true) or the module stays loaded (false).
	bool PrepareUnload(const char *pModuleName, UnkeptLibraryChoice eChoice);

private:
	const ReceiveHook m_pfnOwn;
	ReceiveHook &m_pfnSaved;
	bool &m_bActive;
	bool &m_bTransparent;
};

#endif // COMMON_RECEIVE_CHAIN_LINK_H
