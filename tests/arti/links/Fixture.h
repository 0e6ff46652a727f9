#pragma once

#include "tests/harness/Runtime.h"
#include "tests/peers/NodeCodec.h"
#include "tests/peers/OldPlcAddress.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
/// Never reached. A serial link waits for a fiftieth of it.
inline constexpr RTS_UI32 kLongMs = 1'000'000;

/// The runtime, and a PLC with an open channel.
class OldPlcRig
{
public:
    explicit OldPlcRig(const FakeOldPlc::Options& options = {}, RTS_UI32 bufferSize = 0);

    ARTIChannel Open(uint32_t targetId = 0) const;

    ARTIResult SendEcho(ARTIChannel on, const std::string& text, ARTICallFlags flags,
                        RTS_UI32 timeoutMs = kLongMs) const;

    /// What a synchronous echo request brings back: the text, or the code of the failure as a text.
    std::string Echo(ARTIChannel on, const std::string& text, RTS_UI32 timeoutMs = kLongMs) const;

    FakeOldPlc plc;
    const ARTICallFlags async;
    const ARTICallFlags sync;
    Runtime runtime;
    ARTIChannel channel;
};

ARTIChannel Open(OldPlcAddress address, RTS_UI32 bufferSize = 0);

/// The echoed text of the reply that waits, or the code of the failure as a text.
std::string FetchEcho(ARTIChannel channel);

/// Waits until a reply or an error is there, and gives the progress that was reported before.
std::vector<RTS_I32> AwaitAnswer(ARTIChannel channel);

/// No two nearby pieces of it are alike.
std::string Pattern(size_t size);

using node::Hex;

inline std::string LinkName(const testing::TestParamInfo<FakeOldPlc::Options>& info)
{
    return NameOf(info.param);
}

inline void PrintTo(const FakeOldPlc::Options& options, std::ostream* out)
{
    *out << NameOf(options);
}
} // namespace quorvin::test
