// What tier0 takes from the operating system; one implementation per platform.
#ifndef TIER0_OS_H
#define TIER0_OS_H

struct sockaddr;
struct tm;
struct CPUInformation;

// The OS's recvfrom in the shape of the receive slot.
int Tier0_SystemReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
// The C library's local time.
void Tier0_SystemLocalTime(struct tm *today);
// Logical processor count of the machine.
int Tier0_LogicalProcessorCount();

#endif // TIER0_OS_H
