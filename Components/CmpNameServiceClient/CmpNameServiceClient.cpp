#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/CmpNameServiceClient/NameReply.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysTime/SysTime.h"
#include "support/ByteWriter.h"
#include "support/Scope.h"
#include "support/Sync.h"

using namespace name_service;

namespace
{

constexpr RTS_UI16 kResolveNameCommand = 0xC201;
constexpr RTS_UI16 kIdentifyCommand = 0xC202;
constexpr RTS_UI16 kRequestVersion = 0x0103;
constexpr RTS_UI16 kLocalNodeVersion = 0x0101;
constexpr size_t kRequestHeadSize = 8;

constexpr size_t kMaxPendingRequests = 8;
constexpr RTS_UI32 kDefaultScanSeconds = 10;
constexpr RTS_UI32 kMaxScanSeconds = 100;
constexpr RTS_UI32 kMsPerSecond = 1000;
constexpr RTS_UI32 kByteBits = 8;

enum class RequestType
{
    ByName,
    ByAddress,
    All,
    ByBlockAddress,
};

struct Request
{
    bool EndsWithFirstAnswer() const { return type == RequestType::ByAddress || type == RequestType::ByBlockAddress; }

    RequestType type;
    void* user;
    NSNodeInfoCallback callback;
    NodeAddress receiver; ///< empty for a broadcast
    RTS_UI32 id;
    RTS_UI32 sendTime;
};

/// Hands out copies, so that callbacks run outside its lock.
class PendingRequests
{
public:
    void Start(RTS_UI32 timeoutMs)
    {
        const std::lock_guard lock(m_mutex);
        m_count = 0;
        m_timeoutMs = timeoutMs;
        m_nextId = SysTimeGetMs();
    }

    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_count = 0;
    }

    /// Gives the request its id; false when the table is full.
    bool Add(Request& request)
    {
        const std::lock_guard lock(m_mutex);
        if (m_count == m_requests.size())
            return false;
        request.id = m_nextId++;
        request.sendTime = SysTimeGetMs();
        m_requests[m_count++] = request;
        return true;
    }

    std::optional<Request> Answer(RTS_UI32 id)
    {
        const std::lock_guard lock(m_mutex);
        for (Request& request : std::span(m_requests).first(m_count))
        {
            if (request.id == id)
                return request.EndsWithFirstAnswer() ? Take(request) : request;
        }
        return std::nullopt;
    }

    std::optional<Request> TakeOneExpired()
    {
        const std::lock_guard lock(m_mutex);
        for (Request& request : std::span(m_requests).first(m_count))
        {
            if (SysTimeGetMs() - request.sendTime > m_timeoutMs)
                return Take(request);
        }
        return std::nullopt;
    }

private:
    Request Take(Request& request)
    {
        const Request taken = request;
        request = m_requests[--m_count];
        return taken;
    }

    Mutex m_mutex;
    std::array<Request, kMaxPendingRequests> m_requests{};
    size_t m_count = 0;
    RTS_UI32 m_nextId = 0;
    RTS_UI32 m_timeoutMs = 0;
};

constinit PendingRequests g_pending;

bool NameFits(RouterHandle router, std::u16string_view name)
{
    RTS_UI16 payloadSize = 0;
    RouterGetMaxMessageSize(router, AbsoluteAddress({.length = MAX_NODEADDR_LEN}), &payloadSize);
    return kRequestHeadSize + (name.size() + 1) * sizeof(RTS_WCHAR) <= payloadSize;
}

RTS_RESULT Resolve(Request request, std::u16string_view name = {})
{
    if (request.callback == nullptr || request.receiver.length > MAX_NODEADDR_LEN)
        return ERR_PARAMETER;
    RouterHandle router = nullptr;
    if (RouterGetInstanceByName(nullptr, &router) != ERR_OK || !NameFits(router, name))
        return ERR_FAILED;
    if (!g_pending.Add(request))
        return ERR_TOO_MANY;

    const bool byName = request.type == RequestType::ByName;
    std::array<std::byte, kMaxDatagramSize> payload;
    ByteWriter out(payload);
    out.U16(byName ? kResolveNameCommand : kIdentifyCommand).U16(kRequestVersion).U32(request.id);
    if (byName)
        out.Bytes(std::as_bytes(std::span(name))).U16(0);
    return RouterSend2(router, AbsoluteAddress(request.receiver), kProtocolNameRequest, 0, kRouterPriorityNormal,
                       payload.data(), static_cast<RTS_UI32>(out.Size()), 1);
}

RTS_RESULT HandleReply(RouterHandle /*router*/, RTS_UI8 protocolId, RouterPeerAddress sender,
                       RouterPeerAddress /*receiver*/, const void* payload, RTS_UI32 length, RTS_UI8 /*messageId*/,
                       RTS_UI16 /*extraValue*/)
{
    const std::optional<NodeAddress> senderAddress = JoinAddress({AddressBytes(sender)});
    const std::optional<NameReply> reply = ParseNameReply(AsBytes(payload, length), AddressBytes(sender));
    if (protocolId != kProtocolNameReply || !senderAddress || !reply)
        return ERR_OK;

    if (const std::optional<Request> request = g_pending.Answer(reply->requestId))
        request->callback(ERR_OK, request->type == RequestType::ByBlockAddress ? request->receiver : *senderAddress,
                          &reply->node.record, reply->version, request->user, request->EndsWithFirstAnswer());
    return ERR_OK;
}

void EndExpiredRequest()
{
    const std::optional<Request> request = g_pending.TakeOneExpired();
    if (!request)
        return;

    // Answers are reported under the router's lock. Passing through it lets one that is being reported finish first,
    // for the caller may free `user` when the request ends.
    RouterHandle router = nullptr;
    RouterGetInstanceByName(nullptr, &router);
    request->callback(ERR_TIMEOUT, NodeAddress{}, nullptr, 0, request->user, 1);
}

RTS_UI32 ReadScanTimeMs()
{
    const auto seconds =
        static_cast<RTS_UI32>(SettgIntOr("CmpNameServiceClient", "ScanTimeSeconds", kDefaultScanSeconds));
    return (seconds == 0 || seconds > kMaxScanSeconds ? kDefaultScanSeconds : seconds) * kMsPerSecond;
}

} // namespace

RTS_RESULT NSResolveName(const RTS_WCHAR* name, void* user, NSNodeInfoCallback callback)
{
    return name != nullptr ? Resolve({RequestType::ByName, user, callback}, name) : ERR_PARAMETER;
}

RTS_RESULT NSResolveAll(void* user, NSNodeInfoCallback callback)
{
    return NSResolveAll2(user, callback);
}

RTS_RESULT NSResolveAll2(void* user, NSNodeInfoCallback callback)
{
    return Resolve({RequestType::All, user, callback});
}

RTS_RESULT NSResolveAddress(NodeAddress address, void* user, NSNodeInfoCallback callback)
{
    return NSResolveAddress2(address, user, callback);
}

RTS_RESULT NSResolveAddress2(NodeAddress address, void* user, NSNodeInfoCallback callback)
{
    return Resolve({RequestType::ByAddress, user, callback, address});
}

RTS_RESULT NSResolveBlkDrvAddress2(RTS_UI8 interfaceType, RTS_UI32 flags, RTS_UI8 addressBits,
                                   const BlockAddress* blockAddress, void* user, NSNodeInfoCallback callback)
{
    if (callback == nullptr || (blockAddress == nullptr && interfaceType != kInterfaceOrdinary))
        return ERR_PARAMETER;
    BlockAddress target = blockAddress != nullptr ? *blockAddress : BlockAddress{};
    if (target.length == 0)
        target.length = static_cast<RTS_UI32>(AlignUp(addressBits, kByteBits) / kByteBits);

    NodeAddress address{};
    if (const RTS_RESULT result = RouterCalculateNodeAddr(interfaceType, addressBits, &target, &address);
        result != ERR_OK)
        return result;
    if (interfaceType != kInterfaceOrdinary || (flags & kResolveLocalNode) == 0)
        return Resolve({RequestType::ByBlockAddress, user, callback, address});

    const NodeDescription nameless{};
    callback(ERR_OK, address, &nameless.record, kLocalNodeVersion, user, 1);
    return ERR_OK;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(NSResolveName),
    C_ROW(NSResolveAddress),
    C_ROW(NSResolveAddress2),
    C_ROW(NSResolveAll),
    C_ROW(NSResolveAll2),
    C_ROW(NSResolveBlkDrvAddress2),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpNameServiceClient, kNoFunctions, kFunctions);

RTS_RESULT CmpNameServiceClientExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpNameServiceClientHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    switch (hook)
    {
    case CH_INIT_EVENTS:
        g_pending.Start(ReadScanTimeMs());
        break;
    case CH_INIT_MAIN:
        return RouterRegisterProtocolHandler(kProtocolNameReply, HandleReply);
    case CH_COMM_CYCLE:
        NoThrow(EndExpiredRequest);
        break;
    case CH_EXIT_MAIN:
        g_pending.Clear();
        break;
    default:
        break;
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpNameServiceClient__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = CmpNameServiceClientExportFunctions, .hook = CmpNameServiceClientHook});
}
