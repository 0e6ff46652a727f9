#pragma once

#include "quorvin/SymArti.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/OldPlcProgram.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
/// Never reached.
inline constexpr RTS_UI32 kLongMs = 100'000;

inline ARTIChannelAddress AddressOf(const FakeOldPlc& plc)
{
    return {ARTI_DRIVER_TCPIP_L4, {.tcpIp = {PeerSocket::kLoopbackIp, plc.Port()}}};
}

/// The runtime, and a PLC with an open channel.
class SymChannelTest : public testing::Test
{
protected:
    static constexpr RTS_I32 kBufferSize = 1024;

    /// 0 for a call that succeeded, else the channel's last error.
    RTS_I32 ErrorOf(const auto& result) const { return result ? 0 : SymARTIGetLastError(channel); }

    RTS_I32 Load() const { return ErrorOf(SymARTILoadSDD(channel, 0, kLongMs)); }

    RunningOldPlc plc;
    const ARTIChannelAddress address = AddressOf(plc);
    Runtime runtime;
    ARTIChannel channel = SymARTIOpenChannel(&address, 0, kBufferSize);
};
} // namespace quorvin::test
