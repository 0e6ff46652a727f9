// Drives the block protocol: the lock, the router below, the channel client above and the communication cycle.
#include "Components/CmpChannelMgr/CmpChannelMgr.h"

#include <memory>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpChannelClient/CmpChannelClient.h"
#include "Components/CmpChannelMgr/ChannelBuffer.h"
#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysTime/SysTime.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"
#include "support/Scope.h"
#include "support/Sync.h"

using namespace channels;

namespace
{

constexpr RTS_I32 kDefaultTimeoutMs = 30000;
constexpr RTS_I32 kMinTimeoutMs = 5000;
constexpr RTS_I32 kMaxTimeoutMs = 600000;
constexpr RTS_I32 kDefaultWindow = 2;
constexpr RTS_I32 kDefaultRtoMs = 2000;
constexpr RTS_UI32 kMaxBurstMs = 2;

constexpr RTS_UI32 kBufferAlignment = 4;
constexpr RTS_UI32 kMinPackageSize = 2;
constexpr size_t kMetaChecksumOffset = 4;

constexpr RTS_UI32 kUnknownTotal = 0xFFFFFFFF;
constexpr RTS_UI32 kShiftedFrom = 0x40000000;
constexpr RTS_UI8 kProgressShift = 3;

/// Guards every channel. Never held while the router or the channel client is called.
constinit Mutex g_mutex;
RTS_UI32 g_timeoutMs = kDefaultTimeoutMs;

RTS_UI32 Checksum(std::initializer_list<ByteView> parts)
{
    RTS_UI32 crc = CRC32Init();
    for (const ByteView part : parts)
        crc = CRC32Update2(crc, part.data(), part.size());
    return CRC32Finish2(crc);
}

RTS_UI32 MetaChecksum(ByteView package)
{
    constexpr std::byte kEmptyField[sizeof(RTS_UI32)]{};
    return Checksum({package.first(kMetaChecksumOffset), kEmptyField, package.subspan(kMetaHeadSize)});
}

/// True when a new block went out, which may be followed by the next.
bool SendDuePackage(ChannelBuffer& channel, std::unique_lock<Mutex>& lock, RTS_UI32 now)
{
    PackageBuffer buffer;
    const Outgoing package = CheckSendBuffer(channel, buffer, now);
    if (package.kind == Outgoing::kNothing)
        return false;

    const RouterPeerAddress peer = channel.Peer();
    RTS_RESULT result = ERR_OK;
    {
        const Unlocked unlocked(lock);
        result =
            RouterSend(channel.router, peer, kProtocolChannel, 0, kRouterPriorityNormal, buffer.data(), package.size);
    }
    FinishSend(channel, package, result, now);
    return package.kind == Outgoing::kNewBlock && result == ERR_OK;
}

/// Sends what is due. One thread at a time does so; any other leaves word, so that nothing waits for the next cycle.
void Pump(ChannelBuffer& channel, std::unique_lock<Mutex>& lock)
{
    channel.pumpAgain = true;
    if (channel.pumping)
        return;

    channel.pumping = true;
    const RTS_UI32 start = SysTimeGetMs();
    for (RTS_UI32 now = start; channel.pumpAgain; now = SysTimeGetMs())
    {
        // A long burst ends only where an acknowledgement is sure to start the pump again.
        if (now - start >= kMaxBurstMs && channel.UnacknowledgedBlocks() >= kBlocksPerAck)
            break;
        channel.pumpAgain = false;
        if (SendDuePackage(channel, lock, now))
            channel.pumpAgain = true;
    }
    channel.pumping = false;
}

void DeliverMessage(ChannelBuffer& channel, std::unique_lock<Mutex>& lock)
{
    const ByteView message = channel.MessageArea().first(channel.receive.total);
    const RTS_UI32 announcedCrc = channel.receive.crc;
    const Unlocked unlocked(lock);
    if (Checksum({message}) == announcedCrc)
        NetClientMessageReceived(&channel, message.data(), static_cast<RTS_UI32>(message.size()));
    else
        NetClientChannelError(&channel, ERR_CHANNEL_CHECKSUM);
}

RTS_RESULT HandleL4Data(const RouterPeerAddress& sender, ByteView package)
{
    ByteReader in(package);
    const RTS_UI8 type = in.U8();
    const RTS_UI8 flags = in.U8();
    if ((flags & kFromClientFlag) != 0)
        return ERR_OK;
    if (type != kBlockPackage && type != kAckPackage && type != kKeepAlivePackage)
    {
        Log(LOG_ERROR, "L4Base-HandleL4Data: Unexpected package type <type>%d</type>", type);
        return ERR_OK;
    }
    const RTS_UI16 channelId = in.U16();
    const RTS_UI32 number = type == kBlockPackage ? in.U32() : 0;
    const RTS_UI32 ack = type != kKeepAlivePackage ? in.U32() : 0;

    ChannelBuffer* channel = nullptr;
    if (!in.Ok() || NetClientGetChannel(sender, channelId, &channel) != ERR_OK)
        return ERR_OK;
    const ScopeExit release([channel] { NetClientReleaseChannel(channel); });

    std::unique_lock lock(g_mutex);
    const RTS_UI32 now = SysTimeGetMs();
    channel->receive.lastTime = now;
    if (type == kBlockPackage)
    {
        Trace(kTraceReceived, "%9d: --> Blk [%d] received, Ack [%d]", now, number, ack);
        HandleAcknowledge(*channel, ack, flags, now);
        if (ReceiveBlock(*channel, {number, (flags & PTF_FIRSTPACKAGE) != 0, in.Rest()}, now))
            DeliverMessage(*channel, lock);
    }
    else if (type == kAckPackage)
    {
        Trace(kTraceReceived, "%9d: --> Ack [%d] received", now, ack);
        HandleAcknowledge(*channel, ack, flags, now);
    }
    else
    {
        Trace(kTraceReceived, "%9d: --> Keepalive received", now);
    }
    Pump(*channel, lock);
    return ERR_OK;
}

RTS_RESULT HandlePackage(RouterHandle router, RTS_UI8 /*protocolId*/, RouterPeerAddress sender,
                         RouterPeerAddress receiver, const void* payload, RTS_UI32 length, RTS_UI8 /*messageId*/,
                         RTS_UI16 /*extraValue*/)
{
    if (length < kMinPackageSize || sender.type != kAddressAbsolute)
        return ERR_FAILED;
    const ByteView package = AsBytes(payload, length);
    const auto type = std::to_integer<RTS_UI8>(package[0]);
    if (type < kFirstMetaResponse)
        return HandleL4Data(sender, package);

    if (length < kMetaHeadSize || ByteReader(package.subspan(kMetaChecksumOffset)).U32() != MetaChecksum(package))
        return ERR_FAILED;
    return type < kFirstMetaRequest ? NetClientHandleMetaResponse(router, receiver, sender, payload, length) : ERR_OK;
}

void CheckTimeout(ChannelBuffer* channel, void* /*argument*/)
{
    std::unique_lock lock(g_mutex);
    const RTS_UI32 now = SysTimeGetMs();
    const RTS_UI32 lastTime = channel->receive.lastTime;
    if (now - lastTime <= g_timeoutMs)
        return;
    const NodeAddress peer = JoinAddress({AddressBytes(channel->Peer())}).value_or(NodeAddress{});
    lock.unlock();

    LogAdd(STD_LOGGER, CMPID_CmpChannelMgr, LOG_INFO, ERR_CHANNEL_TIMEOUT, 0,
           "Channel timeout (<curtime>%u</curtime>, <lasttime>%u</lasttime>)", now, lastTime);
    LogAdd(STD_LOGGER, CMPID_CmpChannelMgr, LOG_INFO, ERR_CHANNEL_TIMEOUT, 0,
           "Closing connection to <address>%s</address>", AddressLogText(peer).data());
    NetClientChannelError(channel, ERR_CHANNEL_TIMEOUT);
}

void PumpInCycle(ChannelBuffer* channel, void* /*argument*/)
{
    std::unique_lock lock(g_mutex);
    Pump(*channel, lock);
}

void ReadChannelSettings(ChannelBuffer& channel)
{
    RTS_I32 window = kDefaultWindow;
    channel.window.fixed = SettgGetIntValue(kSettingsSection, "WindowSize", &window, kDefaultWindow) == ERR_OK;
    channel.window.size = static_cast<RTS_UI8>(std::clamp<RTS_I32>(window, 1, AdaptiveWindow::kMaxSize));

    RTS_I32 rtoMs = kDefaultRtoMs;
    channel.fixedRto = SettgGetIntValue(kSettingsSection, "RetransmissionTimeout", &rtoMs, kDefaultRtoMs) == ERR_OK;
    channel.rtoMs = std::max(rtoMs, 0);

    const RTS_I32 rtoInterval = SettgIntOr(kSettingsSection, "RtoPrintInterval", -1);
    const std::lock_guard lock(g_mutex);
    g_traces.rtoInterval = rtoInterval;
}

RTS_UI32 ReadTimeoutMs()
{
    RTS_I32 timeoutMs = kDefaultTimeoutMs;
    if (SettgGetIntValue(kSettingsSection, "ChannelTimeoutMs", &timeoutMs, kDefaultTimeoutMs) != ERR_OK)
        return kDefaultTimeoutMs;
    if (timeoutMs < kMinTimeoutMs || timeoutMs > kMaxTimeoutMs)
    {
        Log(LOG_WARNING, "Invalid configuration of channel timeout. Using default of <timeout>%d</timeout> ms",
            kDefaultTimeoutMs);
        return kDefaultTimeoutMs;
    }
    Log(LOG_INFO, "Setting custom channel timeout to <timeout>%d</timeout> ms", timeoutMs);
    return timeoutMs;
}

RTS_RESULT Start()
{
    Log(LOG_INFO, "Running as network client");
    const RTS_UI32 timeoutMs = ReadTimeoutMs();
    const RTS_I32 filter = SettgIntOr(kSettingsSection, "PackageLogFilter", kTraceDuplicates);
    {
        const std::lock_guard lock(g_mutex);
        g_timeoutMs = timeoutMs;
        g_traces = {.filter = static_cast<RTS_UI32>(filter)};
    }
    if (RouterRegisterProtocolHandler(kProtocolChannel, HandlePackage) == ERR_OK)
        return ERR_OK;
    Log(LOG_ERROR, "L4Base: Could not register as protocol handler");
    return ERR_FAILED;
}

} // namespace

RTS_UI32 NetworkInitChannelBuffer2(ChannelBuffer* channel, RouterHandle router, RTS_UI32 bufferSize, RTS_UI16 channelId,
                                   RouterPeerAddress peer, RTS_UI32 flags, RTS_UI32 messageSizeLimit,
                                   RTS_UI16 maxBlockSize)
{
    if (reinterpret_cast<RTS_UINTPTR>(channel) % kBufferAlignment != 0)
    {
        Log(LOG_ERROR, "pChBuffer not aligned on a <boundary>%d</boundary> boundary. Refusing to create the channel",
            kBufferAlignment);
        return 0;
    }
    if (channel == nullptr || peer.length > MAX_NODEADDR_LEN || (peer.words == nullptr && peer.length != 0) ||
        (maxBlockSize == 0 && RouterGetMaxMessageSize(router, peer, &maxBlockSize) != ERR_OK))
        return 0;
    RTS_UI16 descriptorCount = 0;
    const RTS_UI32 area = LargestMessageArea(bufferSize, maxBlockSize, descriptorCount);
    if (area == 0)
        return 0;

    std::construct_at(channel);
    ByteWriter(std::as_writable_bytes(std::span(channel->peerWords))).Bytes(AddressBytes(peer));
    channel->peerLength = static_cast<RTS_UI8>(peer.length);
    channel->relativePeer = peer.type == kAddressRelative;
    channel->router = router;
    channel->id = channelId;
    channel->server = (flags & kChannelServer) != 0;
    channel->sendMode = (flags & kChannelSendMode) != 0;
    channel->messageSize = std::min(area, messageSizeLimit);
    channel->blockSize = maxBlockSize;
    channel->descriptorCount = descriptorCount;
    channel->send.lastTime = channel->receive.lastTime = SysTimeGetMs();
    std::uninitialized_value_construct_n(&channel->Descriptor(0), descriptorCount);
    ReadChannelSettings(*channel);
    return channel->messageSize;
}

RTS_UI32 NetworkInitChannelBuffer(ChannelBuffer* channel, RouterHandle router, RTS_UI32 bufferSize, RTS_UI16 channelId,
                                  RouterPeerAddress peer, RTS_UI32 flags, RTS_UI32 messageSizeLimit)
{
    return NetworkInitChannelBuffer2(channel, router, bufferSize, channelId, peer, flags, messageSizeLimit, 0);
}

RTS_RESULT NetworkSendMessage(ChannelBuffer* channel, const void* data, RTS_UI32 length)
{
    if (channel == nullptr || data == nullptr || length == 0)
        return ERR_PARAMETER;
    const ByteView message = AsBytes(data, length);
    const RTS_UI32 crc = Checksum({message});

    std::unique_lock lock(g_mutex);
    const RTS_RESULT result = StartMessage(*channel, message, crc);
    if (result == ERR_OK)
        Pump(*channel, lock);
    return result;
}

void NetworkStopChannel(ChannelBuffer* channel)
{
    const std::lock_guard lock(g_mutex);
    channel->stopped = true;
    channel->send.message = nullptr;
}

RTS_RESULT NetworkSendMetaPkg(RouterHandle router, RouterPeerAddress peer, void* package, RTS_UI32 length)
{
    if (package == nullptr || length < kMetaHeadSize)
        return ERR_PARAMETER;
    const MutableByteView bytes = AsMutableBytes(package, length);
    ByteWriter(bytes.subspan(kMetaChecksumOffset)).U32(MetaChecksum(bytes));
    return RouterSend2(router, peer, kProtocolChannel, 0, kRouterPriorityNormal, package, length, 1);
}

RTS_RESULT NetworkGetStatus(ChannelBuffer* channel, RTS_UI16* status, RTS_UI8* shift, RTS_UI32* progress,
                            RTS_UI32* total)
{
    if (channel == nullptr || status == nullptr || shift == nullptr || progress == nullptr || total == nullptr)
        return ERR_PARAMETER;

    const auto report = [&](RTS_UI16 state, RTS_UI32 done, RTS_UI32 size) {
        *status = state;
        *shift = size != kUnknownTotal && size >= kShiftedFrom ? kProgressShift : 0;
        *progress = done >> *shift;
        *total = size >> *shift;
        return ERR_OK;
    };
    const std::lock_guard lock(g_mutex);
    if (channel->send.message != nullptr)
        return report(kChannelStatusSending, channel->send.offset, channel->send.total);
    if (!channel->sendMode && channel->receive.offset != 0)
        return report(kChannelStatusReceiving, channel->receive.offset, channel->receive.total);
    const bool serversTurn = channel->sendMode == channel->server;
    return report(serversTurn ? kChannelStatusProcessing : kChannelStatusIdle, 0, kUnknownTotal);
}

RTS_RESULT NetworkGetChannelInfo(ChannelBuffer* channel, void* info, RTS_UI32* size)
{
    if (channel == nullptr || info == nullptr || size == nullptr || *size < kChannelInfoSize)
        return ERR_PARAMETER;
    const std::lock_guard lock(g_mutex);
    WriteChannelInfo(*channel, AsMutableBytes(info, kChannelInfoSize));
    *size = kChannelInfoSize;
    return ERR_OK;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(NetworkGetChBufferSize),   C_ROW(NetworkInitChannelBuffer2),
    C_ROW(NetworkInitChannelBuffer), C_ROW(NetworkSendMessage),
    C_ROW(NetworkSendMetaPkg),       C_ROW(NetworkGetStatus),
    C_ROW(NetworkGetChannelInfo),    {},
};

constinit ComponentFrame g_frame(CMPID_CmpChannelMgr, kNoFunctions, kFunctions);

RTS_RESULT CmpChannelMgrExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpChannelMgrHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    if (hook == CH_INIT_EVENTS)
        return NoThrow(ERR_FAILED, Start);
    if (hook == CH_COMM_CYCLE)
    {
        NetClientForEachChannel(CheckTimeout, nullptr);
        NetClientForEachChannel(PumpInCycle, nullptr);
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpChannelMgr__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpChannelMgrExportFunctions, .hook = CmpChannelMgrHook});
}
