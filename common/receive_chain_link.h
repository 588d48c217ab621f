// A module's link in the chain of receive hooks that runs through the engine's receive slot
// (receive_slot.h). Modules take the slot over one after another, each calling the function
// it saved, and may leave in any order: a link beneath another hook cannot give the slot back
// without taking that hook out with it, so it stays in the chain until it is on top again.
//
// Each module has one link, with static storage, that holds the whole state. Where the link
// stands is one value, ReceiveChainLinkState:
//
// | state        | IsEnabled | the module's receive function      | when                                                    |
// |--------------|-----------|------------------------------------|---------------------------------------------------------|
// | out of chain | false     | not reached through the slot       | at load and after leaving; the library may go           |
// | active       | true      | does the module's work             | after Enable, until Disable                             |
// | transparent  | false     | ForwardWhileLeaving: forwards only | after Disable beneath another hook, until it is on top; |
// |              |           |                                    | the library must stay in memory (PrepareUnload pins it) |
// | checking     | true      | ForwardWhileLeaving: forwards only | after Enable beneath a hook that may no longer call it, |
// |              |           |                                    | for at most CHECK_RECEIVES receives                     |
//
// The receive function tests one thing, IsTransparent (transparent or checking), to know
// what to do.
//
// Apart from the state, and outliving it, the bridge (m_pfnBridged): what the checking
// function calls.
//
// | bridge                  | the checking function                                 | in states                 |
// |-------------------------|-------------------------------------------------------|---------------------------|
// | null                    | in no hook's hands (forced out, it stands for the     | any                       |
// |                         | receive function)                                     |                           |
// | the hook checked        | holds the slot, or a hook that came since saved it    | checking                  |
// | that hook, or the       | a hook that came during the check saved it; it stays  | out of chain, active,     |
// | receive function when   | in the chain, and the library in memory, until a      | transparent               |
// | that hook did not call  | receive or an Enable finds it on top                  |                           |
//
// Another module may cut a link out of the receive path: one that gives the slot back by
// writing what it saved whatever the slot holds (a hook beneath that leaves the old way, or a
// host that puts the engine's own receive back over a module above). The active path pays
// one store to notice this; the link learns it where it costs nothing:
// - the slot holding the function the link saved means nothing leads to the link any more;
// - a module with a frame call counts frames (NoteFrame) since its receive function last ran
//   (NoteReceive): the engine receives at least once every frame, so OUT_OF_PATH_FRAMES
//   frames without one, with the slot not holding the receive function, mean it is out,
//   whatever wrote the slot;
// - a transparent link notes in its own path each time a hook above calls it, so an Enable
//   that finds the slot unchanged since knows the hook above still calls it;
// - otherwise Enable checks: it puts the link's checking function (CheckingReceive) into the
//   slot, which calls the hook it found there. When that hook calls the link's receive
//   function within a few receives, it still calls it and gets the slot back, and the link
//   works where it stood; when it does not, the link takes the slot as at a first load. The
//   checking function is not the receive function, so that no other link mistakes the slot
//   for holding the function it saved. A hook that takes the slot while the link checks
//   saves the checking function, which then stays in the chain as a bridge (the table
//   above).
#ifndef COMMON_RECEIVE_CHAIN_LINK_H
#define COMMON_RECEIVE_CHAIN_LINK_H

#include "receive_slot.h"

// What a link's operation did, in the manner of a hooking library's status codes. Every
// operation that returns one is [[nodiscard]].
enum ReceiveChainStatus
{
	// Enable: the link holds the slot and works: it took the slot over, or found its own
	// function on top. Disable: it is out of the chain: it gave the slot back, or nothing led
	// to it any more. PrepareUnload: it is out of the chain and the library may go.
	RECEIVE_CHAIN_OK,
	// Enable: already switched on; nothing changed.
	RECEIVE_CHAIN_ALREADY_ENABLED,
	// Disable: already switched off; nothing changed.
	RECEIVE_CHAIN_ALREADY_DISABLED,
	// Enable: works again beneath the hook above, which still calls it. Disable: stays in the
	// chain beneath that hook, forwarding only.
	RECEIVE_CHAIN_BENEATH_ANOTHER_HOOK,
	// Enable: the hook that held the slot may no longer call the link; the link holds the slot
	// and finds out over the next receives.
	RECEIVE_CHAIN_CHECKING,
	// PrepareUnload: still in the chain; the library is kept in memory and may be unloaded.
	RECEIVE_CHAIN_LIBRARY_PINNED,
	// PrepareUnload: nothing could keep the library in memory; the slot went back to the
	// function the link replaced, taking the hooks above out of the receive path.
	RECEIVE_CHAIN_SLOT_TAKEN_BACK,
	// PrepareUnload: nothing could keep the library in memory; the module must stay loaded.
	RECEIVE_CHAIN_STAYS_LOADED
};

// The status as a short text without a line end, for warnings and error texts.
const char *ReceiveChainStatusText(ReceiveChainStatus eStatus);

// What a module does at unload when its library cannot be kept in memory beneath another
// hook (PrepareUnload).
enum UnkeptLibraryChoice
{
	// Give the slot back whatever it holds, taking the hooks above out of the receive path.
	UNKEPT_LIBRARY_TAKES_SLOT_BACK,
	// Refuse to unload and stay in the chain, transparent.
	UNKEPT_LIBRARY_STAYS_LOADED
};

// Where a link stands (the table at the top). The two that forward only come last, so that
// IsTransparent is one comparison.
enum ReceiveChainLinkState
{
	LINK_OUT_OF_CHAIN,
	LINK_ACTIVE,
	LINK_TRANSPARENT,
	LINK_CHECKING
};

// No destructor: the link has static lifetime, and restoring the slot at exit would write over whatever holds it then.
class CReceiveChainLink
{
public:
	// Receives an Enable that cannot tell whether the hook above still calls the link checks
	// at most before it takes the slot as at a first load.
	static const int CHECK_RECEIVES = 4;
	// Frames without a call of the active receive function after which the link is out,
	// unless the slot holds it. The engine's frame makes at least one receive; eight leave
	// room for a frame or two that a host or a debugger holds up.
	static const int OUT_OF_PATH_FRAMES = 8;

	// pfnOwn is the module's receive function, pfnCheck the link's CheckingReceive.
	constexpr CReceiveChainLink(ReceiveHook pfnOwn, ReceiveHook pfnCheck)
		: m_pfnOwn(pfnOwn), m_pfnCheck(pfnCheck), m_pfnSaved(nullptr), m_eState(LINK_OUT_OF_CHAIN), m_bEnabled(false),
		  m_pfnSlotAtLastForward(nullptr), m_pfnBridged(nullptr), m_nCheckReceivesLeft(0), m_bInCheckedCall(false),
		  m_bCalledByChecked(false), m_nFramesWithoutReceive(0)
	{
	}

	// The receive function's one test: while true, it hands the call to ForwardWhileLeaving.
	bool IsTransparent() const { return m_eState >= LINK_TRANSPARENT; }

	// References, so that the module-wide names g_pfnSavedReceive and g_bHookInstalled alias them.
	// What the link's receive function calls; null before the first Enable.
	constexpr const ReceiveHook &SavedReceive() const { return m_pfnSaved; }
	// Active or checking: Enable has acted and neither Disable nor ForceOut has since.
	constexpr const bool &IsEnabled() const { return m_bEnabled; }
	bool IsInChain() const { return m_eState != LINK_OUT_OF_CHAIN; }
	bool IsChecking() const { return m_eState == LINK_CHECKING; }
	// Switched on, yet the slot holds what it saved, or OUT_OF_PATH_FRAMES frames passed
	// without a receive while the slot holds something else: another module wrote over it.
	bool IsKnownOutOfReceivePath() const;
	// The active receive function ran; a frame of the engine passed.
	void NoteReceive() { m_nFramesWithoutReceive = 0; }
	void NoteFrame()
	{
		if (m_nFramesWithoutReceive <= OUT_OF_PATH_FRAMES)
			++m_nFramesWithoutReceive;
	}

	// Switches the link on. Out of the chain, or cut out of it, it saves what the slot holds
	// and takes the slot over, unless the slot holds its own function already (it must never
	// save, and call, itself). Still in the chain it works again where it stands when it is on
	// top or the hook above still calls it, and checks when that is not known.
	[[nodiscard]] ReceiveChainStatus Enable();

	// Switches the link off: gives the slot back while it holds the module's function, leaves
	// the chain when nothing leads to it any more, and otherwise stays in the chain,
	// transparent.
	[[nodiscard]] ReceiveChainStatus Disable();

	// The receive function of a transparent link: leaves if on top, or notes the call of the
	// checked hook, and calls the saved function with the six arguments.
	int ForwardWhileLeaving(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

	// The checking function (CheckingReceive): calls the hook it checks, or bridges to, with
	// the six arguments.
	int ForwardWhileChecking(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);

	// Writes the saved function into the slot whatever it holds, taking any hook above out of
	// the receive path with it, and leaves the chain.
	void ForceOut();

	// At the module's unload: switches the link off if it is still on, then decides whether
	// the library may go. Out of the chain it may. Still in the chain, its code must outlive
	// the host's unload, so the library is pinned (library_pin.h); when that fails, one Warning
	// naming pModuleName says so and the choice decides: the slot goes back, or the module
	// stays loaded.
	[[nodiscard]] ReceiveChainStatus PrepareUnload(const char *pModuleName, UnkeptLibraryChoice eChoice);

private:
	// The only writer of the state and of its mirror m_bEnabled.
	void SetState(ReceiveChainLinkState eState)
	{
		m_eState = eState;
		m_bEnabled = eState == LINK_ACTIVE || eState == LINK_CHECKING;
	}
	// The checking function, not checking, found on top: the slot goes back to its bridge.
	void LeaveBridgeIfOnTop();
	// Leaves the chain when nothing leads to the link any more: it holds the slot (given back
	// then) or the slot holds what it saved.
	void LeaveIfUnreached();
	void BeginCheck();
	// Ends a check: the link works where it stood when the hook still called it, or takes the
	// slot. Cancelled by Disable, the slot goes back to that hook.
	void EndCheck(bool bStillCalled);
	void CancelCheck();
	// The checking function, its check over, gives the slot to pfnNext while it holds the
	// slot; otherwise it stays in the chain, bridging to pfnNext.
	void HandOverFromCheck(ReceiveHook pfnNext);

	const ReceiveHook m_pfnOwn;
	const ReceiveHook m_pfnCheck;
	ReceiveHook m_pfnSaved;
	ReceiveChainLinkState m_eState;
	// Whether the state is active or checking, kept as a bool that g_bHookInstalled can alias.
	bool m_bEnabled;
	// What the slot held when a hook above last called the transparent link; null before.
	ReceiveHook m_pfnSlotAtLastForward;
	// The bridge (the table at the top).
	ReceiveHook m_pfnBridged;
	// While checking: the receives left, whether a call of the checked hook is under way, and
	// whether it called the link's receive function meanwhile.
	int m_nCheckReceivesLeft;
	bool m_bInCheckedCall;
	bool m_bCalledByChecked;
	int m_nFramesWithoutReceive;
};

// The checking function of the link given, one for each link: a module defines its link as
//   constinit CReceiveChainLink g_Link(OwnReceive, CheckingReceive<g_Link>);
template <CReceiveChainLink &Link>
int CheckingReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return Link.ForwardWhileChecking(s, buf, len, flags, from, fromlen);
}

#endif // COMMON_RECEIVE_CHAIN_LINK_H
