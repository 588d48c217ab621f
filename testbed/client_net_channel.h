// The net channel of one client, as the engine answers GetPlayerNetInfo: its address, and
// nothing measured (the testbed keeps no traffic per channel). Header-only, so that unit tests
// of the modules can hand the same channels to the code under test.
#pragma once

#include <string>

#include "inetchannelinfo.h"

namespace testbed
{
class ClientNetChannel final : public INetChannelInfo
{
public:
	explicit ClientNetChannel(std::string address) : m_address(std::move(address)) {}

	const char *SDK_THISCALL GetName() const override { return m_address.c_str(); }
	const char *SDK_THISCALL GetAddress() const override { return m_address.c_str(); }
	float SDK_THISCALL GetTime() const override { return 0; }
	float SDK_THISCALL GetTimeConnected() const override { return 0; }
	int SDK_THISCALL GetBufferSize() const override { return 0; }
	int SDK_THISCALL GetDataRate() const override { return 0; }
	bool SDK_THISCALL IsLoopback() const override { return m_address == "loopback"; }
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

private:
	std::string m_address;
};
} // namespace testbed
