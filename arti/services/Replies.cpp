// Raw requests, and the fetching of replies, errors and notifications.
#include "arti/services/Replies.h"

using namespace quorvin::arti;

namespace
{

RTS_I32 Fetch(ARTIChannelEntry& channel, RTS_I32 kind, void* buffer, size_t size, bool release)
{
    if (channel.driver->GetState(channel.number) != kind)
        return ARTI_ERR_WRONG_KIND;
    return channel.driver->GetMessage(channel.number, buffer, size, release);
}

ARTIResult FetchRecord(ARTIChannelEntry& channel, RTS_I32 kind, ARTIStatusRecord* record, bool release)
{
    if (record == nullptr)
        return ARTI_ERR_FAILED;
    *record = {};
    return std::min<RTS_I32>(Fetch(channel, kind, record, sizeof(*record), release), ARTI_OK);
}

} // namespace

RTS_I32 quorvin::arti::WaitingReplySize(ARTIChannelEntry& channel)
{
    switch (channel.driver->GetReplyKind(channel.number))
    {
    case ARTI_STATE_REPLY:
        return channel.driver->GetReplySize(channel.number);
    case ARTI_STATE_ERROR: {
        ARTIStatusRecord error{};
        const ARTIResult fetched = FetchRecord(channel, ARTI_STATE_ERROR, &error, true);
        return fetched == ARTI_OK ? error.lCode : fetched;
    }
    case ARTI_STATE_NOTIFICATION:
        return ARTI_ERR_WRONG_KIND;
    default:
        return ARTI_ERR_NO_REPLY;
    }
}

ARTIResult quorvin::arti::EvaluateStatus(ARTIChannelEntry& channel)
{
    return EvaluateReply(channel,
                         [](RTS_UI16 status, ByteReader&) { return status == kStatusOk ? ARTI_OK : ARTI_ERR_FAILED; });
}

ARTIResult ARTISendData(ARTIChannel channel, const void* pData, RTS_I32 lSize, ARTICallFlags flags,
                        RTS_UI32 ulTimeoutMs)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> ARTIResult {
        if (pData == nullptr || lSize < 0)
            return ARTI_ERR_FAILED;
        return entry.driver->Send(channel, AsBytes(pData, lSize), flags, ulTimeoutMs);
    });
}

RTS_I32 ARTIGetState(ARTIChannel channel)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) { return entry.driver->GetState(channel); });
}

RTS_I32 ARTIGetReplySize(ARTIChannel channel)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) { return entry.driver->GetReplySize(channel); });
}

RTS_I32 ARTIGetMessage(ARTIChannel channel, void* pBuffer, RTS_I32 lSize, RTS_UI8 bRelease)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        return lSize >= 0 ? Fetch(entry, ARTI_STATE_REPLY, pBuffer, lSize, bRelease != 0) : ARTI_ERR_FAILED;
    });
}

ARTIResult ARTIReleaseMessage(ARTIChannel channel)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        if (entry.driver->GetState(channel) != ARTI_STATE_REPLY)
            return ARTI_ERR_WRONG_KIND;
        entry.driver->ReleaseMessage(channel);
        return ARTI_OK;
    });
}

ARTIResult ARTIGetError(ARTIChannel channel, ARTIStatusRecord* pRecord, RTS_UI8 bRelease)
{
    return WithChannel(
        channel, [&](ARTIChannelEntry& entry) { return FetchRecord(entry, ARTI_STATE_ERROR, pRecord, bRelease != 0); });
}

ARTIResult ARTIGetNotification(ARTIChannel channel, ARTIStatusRecord* pRecord, RTS_UI8 bRelease)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) {
        return FetchRecord(entry, ARTI_STATE_NOTIFICATION, pRecord, bRelease != 0);
    });
}

RTS_I32 ARTIGetValues(ARTIChannel channel, void* pBuffer, RTS_I32 lCapacity)
{
    return WithChannel(channel, [&](ARTIChannelEntry& entry) -> RTS_I32 {
        if (pBuffer == nullptr || lCapacity < 0)
            return ARTI_ERR_FAILED;
        const RTS_I32 size = WaitingReplySize(entry);
        if (size < 0)
            return size;
        if (size < kStatusSize || size > lCapacity)
            return ARTI_ERR_REPLY_SIZE;
        return entry.driver->GetMessage(channel, pBuffer, size, true);
    });
}
