/*
 * Connects the link tests to a fake PLC and moves echo requests through its channel. A request
 * goes out through SendEcho, AwaitAnswer polls until a reply or an error is there, and FetchEcho
 * takes the reply. Echo joins sending and fetching for synchronous calls, where no polling is
 * needed.
 */
#include "tests/arti/links/Fixture.h"

#include <random>

namespace quorvin::test
{
// Members are built in the order of their declaration, so the runtime is up before the channel
// opens.
OldPlcRig::OldPlcRig(const FakeOldPlc::Options& options, RTS_UI32 bufferSize)
    : plc(options), async(options.motorola ? ARTI_MOTOROLA : 0), sync(async | ARTI_SYNCHRONOUS),
      channel(test::Open(OldPlcAddress(plc), bufferSize))
{
    if (channel < 0)
        throw std::runtime_error("the channel did not open");
}

ARTIChannel OldPlcRig::Open(uint32_t targetId) const
{
    return test::Open(OldPlcAddress(plc, targetId));
}

ARTIResult OldPlcRig::SendEcho(ARTIChannel on, const std::string& text, ARTICallFlags flags, RTS_UI32 timeoutMs) const
{
    const OldBytes request = OldWriter(false).U8(FakeOldPlc::kEchoService).Put(text).bytes;
    return ARTISendData(on, request.data(), static_cast<RTS_I32>(request.size()), flags, timeoutMs);
}

std::string OldPlcRig::Echo(ARTIChannel on, const std::string& text, RTS_UI32 timeoutMs) const
{
    const ARTIResult sent = SendEcho(on, text, sync, timeoutMs);
    return sent == ARTI_OK ? FetchEcho(on) : std::to_string(sent);
}

ARTIChannel Open(OldPlcAddress address, RTS_UI32 bufferSize)
{
    return ARTIOpenChannel(address.Type(), address.Descriptor(), 0, bufferSize);
}

std::string FetchEcho(ARTIChannel channel)
{
    // A negative size becomes an empty buffer, and ARTIGetValues then supplies the failure code. A
    // successful reply needs the two bytes in front of the text, or substr throws.
    std::string reply(std::max(ARTIGetReplySize(channel), 0), '\0');
    const RTS_I32 size = ARTIGetValues(channel, reply.data(), static_cast<RTS_I32>(reply.size()));
    return size < 0 ? std::to_string(size) : reply.substr(2);
}

std::vector<RTS_I32> AwaitAnswer(ARTIChannel channel)
{
    std::vector<RTS_I32> progress;
    EXPECT_TRUE(WaitUntil([&] {
        // Notifications are drained before the state is read.
        for (ARTIStatusRecord record; ARTIGetNotification(channel, &record, true) == ARTI_OK;)
            progress.push_back(record.lAdditional);
        const RTS_I32 state = ARTIGetState(channel);
        return state == ARTI_STATE_REPLY || state == ARTI_STATE_ERROR;
    }));
    return progress;
}

std::string Pattern(size_t size)
{
    // The size is the seed, so equal sizes give equal texts.
    std::minstd_rand random(size + 1);
    std::string text(size, '\0');
    std::ranges::generate(text, [&] { return static_cast<char>(random() >> 8); });
    return text;
}

} // namespace quorvin::test
