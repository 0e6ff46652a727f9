// The memory of one channel, and the block protocol as operations on it. They neither lock nor send.
#pragma once

#include <array>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpChannelMgr/AdaptiveWindow.h"
#include "Components/CmpChannelMgr/CmpChannelMgr.h"
#include "Components/CmpLog/CmpLog.h"

namespace channels
{

inline constexpr char kSettingsSection[] = "CmpChannelMgr";

enum PackageType : RTS_UI8
{
    kBlockPackage = 1,
    kAckPackage = 2,
    kKeepAlivePackage = 3,
    kFirstMetaResponse = 0x80,
    kFirstMetaRequest = 0xC0,
};

inline constexpr RTS_UI8 PTF_FIRSTPACKAGE = 0x01;
inline constexpr RTS_UI8 kMissingBlockFlag = 0x02;
inline constexpr RTS_UI8 kFromClientFlag = 0x80;

inline constexpr RTS_UI32 kBlockHeadSize = 12;
inline constexpr RTS_UI32 kFirstBlockHeadSize = 20; ///< with the size and the checksum of the message

/// A receiver acknowledges without delay once it has this many new blocks.
inline constexpr RTS_UI32 kBlocksPerAck = 2;

/// Bits of the setting "PackageLogFilter".
enum TraceBit : RTS_UI32
{
    kTraceDuplicates = 0x1,
    kTraceReceived = 0x2,
    kTraceSent = 0x4,
    kTraceAckByCount = 0x10,
    kTraceAckByTime = 0x20,
    kTraceInOrder = 0x40,
    kTraceTakeIn = 0x80,
    kTraceOutOfOrder = 0x100,
};

/// Guarded by the component's lock, like every channel.
struct TraceSettings
{
    RTS_UI32 filter = 0;
    RTS_I32 rtoInterval = 0;
};
inline constinit TraceSettings g_traces;

template <typename... Args>
void Log(RTS_UI32 logClass, const char* format, Args... args)
{
    LogAdd(STD_LOGGER, CMPID_CmpChannelMgr, logClass, logClass == LOG_ERROR ? ERR_FAILED : ERR_OK, 0, format, args...);
}

template <typename... Args>
void Trace(TraceBit bit, const char* format, Args... args)
{
    if ((g_traces.filter & bit) != 0)
        Log(LOG_DEBUG, format, args...);
}

/// Block numbers wrap around.
constexpr bool Precedes(RTS_UI32 first, RTS_UI32 second)
{
    return static_cast<RTS_I32>(first - second) < 0;
}

struct BlockDescriptor
{
    static constexpr RTS_UI16 kSent = 1;
    static constexpr RTS_UI16 kStored = 2;
    static constexpr RTS_UI16 kRetransmitted = 4;

    RTS_UI32 time; ///< of sending or of arrival
    RTS_UI32 offset;
    RTS_UI32 number;
    RTS_UI16 size;
    RTS_UI16 flags; ///< 0: free
};
static_assert(sizeof(BlockDescriptor) == 16);

/// A block package without its first kBlockHeadSize bytes.
struct Block
{
    RTS_UI32 number;
    bool first;
    ByteView body;
};

/// A package on its way to the router, and what to put back should that refuse it.
struct Outgoing
{
    enum Kind
    {
        kNothing,
        kNewBlock,
        kRetransmission,
        kControl,
    };

    Kind kind = kNothing;
    RTS_UI32 size = 0;
    RTS_UI32 blockNumber = 0;
    RTS_UI32 ack = 0;
    RTS_UI32 previousAck = 0;
    RTS_UI32 previousSendTime = 0;
    RTS_UI32 previousBlockTime = 0;
};

using PackageBuffer = std::array<std::byte, kMaxDatagramSize>;

inline constexpr RTS_UI32 kChannelHeaderSize = 128;

} // namespace channels

/// The header of a channel's memory. At kChannelHeaderSize follow the descriptors, then the message area.
#pragma pack(push, 4) // callers promise no more than this alignment
struct ChannelBuffer
{
    channels::BlockDescriptor& Descriptor(RTS_UI32 blockNumber);
    MutableByteView MessageArea();
    RouterPeerAddress Peer() const;
    RTS_UI32 UnacknowledgedBlocks() const { return send.nextBlock - send.firstUnacknowledged; }

    std::array<RTS_UI16, MAX_NODEADDR_LEN> peerWords{};
    RTS_UI8 peerLength = 0;
    bool fixedRto = false;
    RouterHandle router = nullptr;
    RTS_UI32 messageSize = 0;
    RTS_UI16 id = 0;
    RTS_UI16 descriptorCount = 0; ///< a power of two, and enough for all blocks of one message
    RTS_UI16 blockSize = 0;

    bool server : 1 = false;
    bool sendMode : 1 = false;
    bool relativePeer : 1 = false;
    bool pumping : 1 = false;
    bool pumpAgain : 1 = false; ///< another thread found the pump taken
    bool stopped : 1 = false;

    channels::AdaptiveWindow window;
    RTS_UI32 roundTripMs = 0;
    RTS_UI32 rtoMs = 0;

    struct
    {
        const std::byte* message = nullptr; ///< null while none is pending
        RTS_UI32 offset = 0;
        RTS_UI32 firstUnacknowledged = 1;
        RTS_UI32 nextBlock = 1;
        RTS_UI32 total = 0;
        RTS_UI32 crc = 0;
        RTS_UI32 lastTime = 0;
    } send;

    struct
    {
        RTS_UI32 offset = 0;
        RTS_UI32 lastAcknowledged = 0;
        RTS_UI32 lastInOrder = 0;
        RTS_UI32 total = 0;
        RTS_UI32 crc = 0;
        RTS_UI32 lastTime = 0;
    } receive;
};
#pragma pack(pop)
static_assert(sizeof(ChannelBuffer) <= channels::kChannelHeaderSize);

namespace channels
{

// ChannelBuffer.cpp

/// The most that a message can have in a buffer of `bufferSize`, and the descriptors that this takes.
RTS_UI32 LargestMessageArea(RTS_UI32 bufferSize, RTS_UI32 blockSize, RTS_UI16& descriptorCount);
void WriteChannelInfo(ChannelBuffer& channel, MutableByteView info);

// Sending.cpp

RTS_RESULT StartMessage(ChannelBuffer& channel, ByteView message, RTS_UI32 crc);
void HandleAcknowledge(ChannelBuffer& channel, RTS_UI32 number, RTS_UI8 flags, RTS_UI32 now);

/// Builds the package that is due, and counts it as sent.
Outgoing CheckSendBuffer(ChannelBuffer& channel, PackageBuffer& buffer, RTS_UI32 now);

/// Takes the router's answer to the package. Other threads may have worked on the channel meanwhile.
void FinishSend(ChannelBuffer& channel, const Outgoing& package, RTS_RESULT result, RTS_UI32 now);

// Receiving.cpp

/// True when the block completes a message, which is then in the message area.
bool ReceiveBlock(ChannelBuffer& channel, const Block& block, RTS_UI32 now);

} // namespace channels
