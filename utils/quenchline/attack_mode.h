// quenchline's attack mode: while qln_players is not 0, qln_kernel is on, filtering is on and
// the filter is in the receive path, the attack decision (attack_detector.h) is fed each frame
// from what the receive path and the kernel shield saw, and switches the shield's attack
// program (kernel_shield.h) on and off, with one console line each way.
//
// The program follows the players within a frame and a receive loop of the player list's
// change, and the list follows a client at its connect and disconnect, or within
// PLAYER_REFRESH_INTERVAL_MS of what the engine does without telling the plugins.
#ifndef QUENCHLINE_ATTACK_MODE_H
#define QUENCHLINE_ATTACK_MODE_H

struct sockaddr;

// For each datagram that reached FilterReceive while the player list is kept (result: the
// receive's, 0 for an empty datagram): counts it, and returns true, when it comes from no
// player.
bool NoteDatagramFromNoPlayer(const struct sockaddr *from, int result);

// From the frame: feeds the decision and switches the shield's attack mode.
void RunAttackModeAtFrame();
// Back to calm without a line, the shield's attack mode off (at load and unload).
void RestartAttackMode();
// qln_status's attack-mode lines, while qln_players and qln_kernel are not 0.
void PrintAttackModeStatus();

#endif // QUENCHLINE_ATTACK_MODE_H
