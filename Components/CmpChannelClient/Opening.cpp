// Negotiates a channel with a peer.
#include <algorithm>
#include <new>

#include "Components/CmpChannelClient/Client.h"
#include "Components/SysTask/SysTask.h"
#include "Components/SysTime/SysTime.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace channel_client
{
namespace
{

constexpr RTS_UI32 kPauseBeforeOpenMs = 100;
constexpr RTS_UI32 kResendAfterMs = 3000;
constexpr RTS_UI32 kMaxResends = 2;

RTS_UI32 NextRequestId()
{
    std::optional<RTS_UI32>& last = g_client->lastRequestId;
    if (!last)
    {
        RTS_UI64 microseconds = 0;
        SysTimeGetUs(&microseconds);
        last = static_cast<RTS_UI32>(microseconds) ^ SysTimeGetMs();
    }
    return ++*last;
}

auto FindRequest(RTS_UI32 firstId)
{
    return std::ranges::find(g_client->requests, firstId, &OpenRequest::firstId);
}

OpenRequest* FindAnswered(const Peer& sender, const OpenResponse& response)
{
    const auto found = std::ranges::find_if(g_client->requests, [&](const OpenRequest& request) {
        return request.state == ERR_PENDING && request.currentId == response.requestId &&
               request.peer.Is(sender.Address());
    });
    return found != g_client->requests.end() ? &*found : nullptr;
}

RTS_RESULT SendUnlocked(const OpenRequest request, std::unique_lock<Mutex>& lock)
{
    const Unlocked unlocked(lock);
    return SendOpenRequest(request.peer, request.currentId, request.bufferSize);
}

/// Both ends cut their blocks for the longer of their two ideas of the addresses. 0 when that leaves no room.
RTS_UI16 NegotiateBlockSize(RouterHandle router, const Peer& peer, RTS_UI8 peersAddressLength)
{
    RTS_UI16 blockSize = 0;
    const RTS_RESULT result = peersAddressLength > AddressLengthTowards(router, peer)
                                  ? RouterGetMaxMessageSizeByAddressLength(router, peersAddressLength, &blockSize)
                                  : RouterGetMaxMessageSize(router, peer.Address(), &blockSize);
    return result == ERR_OK ? blockSize : 0;
}

RTS_RESULT CreateBuffer(Channel& channel, const OpenResponse& response, RTS_UI32 requestedSize)
{
    if (response.bufferSize > requestedSize)
    {
        LogError("Response to open channel request: Reserved commbuffer is greater then requested "
                 "(<request>%d</request>, <assigned>%d</assigned>)",
                 requestedSize, response.bufferSize);
        return ERR_CHANNEL_BAD_GRANT;
    }
    const RTS_UI16 blockSize = NegotiateBlockSize(channel.router, channel.peer, response.totalAddressLength);
    const RTS_UI32 size = NetworkGetChBufferSize(response.bufferSize, blockSize, nullptr);
    if (size == 0 || response.bufferSize == 0)
        return ERR_FAILED;

    channel.memory.reset(new (std::nothrow) std::byte[size]);
    if (channel.memory == nullptr)
        return ERR_CHANNEL_NO_MEMORY;
    const RTS_UI32 messageSize =
        NetworkInitChannelBuffer2(channel.Buffer(), channel.router, size, channel.peerId, channel.peer.Address(),
                                  kChannelSendMode, response.bufferSize, blockSize);
    return messageSize == response.bufferSize ? ERR_OK : ERR_FAILED;
}

RTS_RESULT Grant(OpenRequest& request, Channel channel, const OpenResponse& response)
{
    request.number = g_client->channels.Add(std::move(channel));
    request.bufferSize = response.bufferSize;
    request.bigEndian = response.bigEndian;
    return request.number != 0 ? ERR_OK : ERR_FAILED;
}

/// True when the peer has to be told that its channel is not wanted.
bool ApplyResponse(RouterHandle router, const Peer& sender, const OpenResponse& response)
{
    std::unique_lock lock(g_mutex);
    OpenRequest* request = FindAnswered(sender, response);
    if (request == nullptr)
        return false;

    Channel channel{router, sender, response.channelId};
    RTS_RESULT state = response.refusal;
    if (state == ERR_OK)
    {
        const RTS_UI32 requestedSize = request->bufferSize;
        const Unlocked unlocked(lock);
        state = CreateBuffer(channel, response, requestedSize);
    }

    const bool idInUse = g_client->channels.FindOpen(sender.Address(), response.channelId) != nullptr;
    request = FindAnswered(sender, response);
    if (request == nullptr) // timed out meanwhile, or settled by a duplicate of this response
        return !idInUse;
    if (idInUse && response.refusal == ERR_OK)
    {
        // The peer has forgotten an older channel. The time-out runs on, lest it grant that id for ever.
        request->currentId = NextRequestId();
        SendUnlocked(*request, lock);
        return true;
    }

    if (state == ERR_OK)
        state = NoThrow(ERR_CHANNEL_NO_MEMORY, [&] { return Grant(*request, std::move(channel), response); });
    request->state = state;
    return state != ERR_OK;
}

} // namespace

void HandleOpenResponse(RouterHandle router, const Peer& sender, const OpenResponse& response)
{
    if (ApplyResponse(router, sender, response))
        SendClose(router, sender, response.channelId, ERR_FAILED);
}

} // namespace channel_client

using namespace channel_client;

RTS_RESULT NetClientOpenChannel(RouterPeerAddress peer, RTS_UI32 bufferSize, RTS_UI32* requestId)
{
    std::unique_lock lock(g_mutex);
    if (!g_client->running)
        return ERR_NOT_INITIALIZED;
    const std::optional<Peer> address = peer.words != nullptr ? Peer::From(peer) : std::nullopt;
    if (!address || peer.length == 0 || requestId == nullptr)
        return ERR_PARAMETER;

    const RTS_UI32 id = NextRequestId();
    if (!NoThrow([&] { g_client->requests.push_back({id, id, *address, SysTimeGetMs(), bufferSize}); }))
        return ERR_NO_BUFFER;
    *requestId = id;
    lock.unlock();

    SysTaskWaitSleep(nullptr, kPauseBeforeOpenMs);
    const RTS_RESULT result = SendOpenRequest(*address, id, bufferSize);
    if (result == ERR_OK)
        return ERR_PENDING;

    const std::lock_guard again(g_mutex);
    if (g_client->requests.remove_if([id](const OpenRequest& request) { return request.firstId == id; }) == 0)
        LogError("<file>%s</file> (<line>%d</line>) FATAL ERROR: Request not in list", kSourceName, __LINE__);
    return result;
}

RTS_RESULT NetClientOpenChannelResult(RTS_UI32 requestId, RTS_UI16* channel, RTS_UI32* bufferSize, RTS_UI32* bigEndian)
{
    std::unique_lock lock(g_mutex);
    if (!g_client->running)
        return ERR_NOT_INITIALIZED;
    const auto request = FindRequest(requestId);
    if (request == g_client->requests.end())
        return ERR_PARAMETER;

    if (request->state == ERR_PENDING)
    {
        const RTS_UI32 now = SysTimeGetMs();
        if (now - request->lastSendTime < kResendAfterMs)
            return ERR_PENDING;
        if (request->resends < kMaxResends)
        {
            ++request->resends;
            request->lastSendTime = now;
            SendUnlocked(*request, lock);
            return ERR_PENDING;
        }
        request->state = ERR_CHANNEL_TIMEOUT;
    }

    const RTS_RESULT result = request->state;
    if (result == ERR_OK)
    {
        SetOptional(channel, request->number);
        SetOptional(bufferSize, request->bufferSize);
        SetOptional(bigEndian, request->bigEndian);
    }
    g_client->requests.erase(request);
    return result;
}

void NetClientAbandonOpen(RTS_UI32 requestId)
{
    std::unique_lock lock(g_mutex);
    const auto request = FindRequest(requestId);
    if (request == g_client->requests.end())
        return;
    const RTS_UI16 granted = request->state == ERR_OK ? request->number : 0;
    g_client->requests.erase(request);
    lock.unlock();
    if (granted != 0)
        NetClientCloseChannel(granted);
}
