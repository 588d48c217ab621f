// A client's net channel as the engine hands it out: its address text, nothing measured.
#pragma once

#include <string>

#include "inetchannelinfo.h"

class FakeNetChannel : public INetChannelInfo
{
public:
	explicit FakeNetChannel(std::string text) : address(std::move(text)) {}

	const char *SDK_THISCALL GetName() const override { return "fake"; }
	// A null address stands for an engine that has none to give.
	const char *SDK_THISCALL GetAddress() const override { return nullAddress ? nullptr : address.c_str(); }
	float SDK_THISCALL GetTime() const override { return 0; }
	float SDK_THISCALL GetTimeConnected() const override { return 0; }
	int SDK_THISCALL GetBufferSize() const override { return 0; }
	int SDK_THISCALL GetDataRate() const override { return 0; }
	bool SDK_THISCALL IsLoopback() const override { return address == "loopback"; }
	bool SDK_THISCALL IsTimingOut() const override { return false; }
	bool SDK_THISCALL IsPlayback() const override { return false; }
	float SDK_THISCALL GetLatency(int) const override { return 0; }
	float SDK_THISCALL GetAvgLatency(int) const override { return 0; }
	float SDK_THISCALL GetAvgLoss(int) const override { return 0; }
	float SDK_THISCALL GetAvgChoke(int) const override { return 0; }
	float SDK_THISCALL GetAvgData(int) const override { return 0; }
	float SDK_THISCALL GetAvgPackets(int) const override { return 0; }
	int SDK_THISCALL GetTotalData(int) const override { return 0; }
	int SDK_THISCALL GetSequenceNr(int) const override { return 0; }
	bool SDK_THISCALL IsValidPacket(int, int) const override { return false; }
	float SDK_THISCALL GetPacketTime(int, int) const override { return 0; }
	int SDK_THISCALL GetPacketBytes(int, int, int) const override { return 0; }
	bool SDK_THISCALL GetStreamProgress(int, int *, int *) const override { return false; }
	float SDK_THISCALL GetTimeSinceLastReceived() const override { return 0; }

	std::string address;
	bool nullAddress = false;
};
