// What the engine tells of one client's network channel. No version name, no destructor
// and no overloads: the same 22 slots on both ABIs, each const (and thiscall on Windows).
#ifndef SDK_INETCHANNELINFO_H
#define SDK_INETCHANNELINFO_H

#include "platform.h"

#define FLOW_OUTGOING 0
#define FLOW_INCOMING 1

class INetChannelInfo
{
public:
	virtual const char *SDK_THISCALL GetName() const = 0; // 0
	// "a.b.c.d:port", or "loopback" for a client on the server's own machine.
	virtual const char *SDK_THISCALL GetAddress() const = 0;                                    // 1
	virtual float SDK_THISCALL GetTime() const = 0;                                             // 2
	virtual float SDK_THISCALL GetTimeConnected() const = 0;                                    // 3
	virtual int SDK_THISCALL GetBufferSize() const = 0;                                         // 4
	virtual int SDK_THISCALL GetDataRate() const = 0;                                           // 5
	virtual bool SDK_THISCALL IsLoopback() const = 0;                                           // 6
	virtual bool SDK_THISCALL IsTimingOut() const = 0;                                          // 7
	virtual bool SDK_THISCALL IsPlayback() const = 0;                                           // 8
	virtual float SDK_THISCALL GetLatency(int flow) const = 0;                                  // 9
	virtual float SDK_THISCALL GetAvgLatency(int flow) const = 0;                               // 10
	virtual float SDK_THISCALL GetAvgLoss(int flow) const = 0;                                  // 11
	virtual float SDK_THISCALL GetAvgChoke(int flow) const = 0;                                 // 12
	virtual float SDK_THISCALL GetAvgData(int flow) const = 0;                                  // 13
	virtual float SDK_THISCALL GetAvgPackets(int flow) const = 0;                               // 14
	virtual int SDK_THISCALL GetTotalData(int flow) const = 0;                                  // 15
	virtual int SDK_THISCALL GetSequenceNr(int flow) const = 0;                                 // 16
	virtual bool SDK_THISCALL IsValidPacket(int flow, int frame_number) const = 0;              // 17
	virtual float SDK_THISCALL GetPacketTime(int flow, int frame_number) const = 0;             // 18
	virtual int SDK_THISCALL GetPacketBytes(int flow, int frame_number, int group) const = 0;   // 19
	virtual bool SDK_THISCALL GetStreamProgress(int flow, int *received, int *total) const = 0; // 20
	virtual float SDK_THISCALL GetTimeSinceLastReceived() const = 0;                            // 21

protected:
	~INetChannelInfo() {}
};

#endif // SDK_INETCHANNELINFO_H
