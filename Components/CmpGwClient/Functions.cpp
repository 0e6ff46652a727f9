// The functions through which hosts and device objects make requests.
#include <new>

#include "Components/CmpGwClient/ChannelRequests.h"
#include "Components/CmpGwClient/Client.h"
#include "Components/CmpGwClient/Exceptions.h"
#include "Components/CmpGwClient/Log.h"
#include "Components/CmpGwClient/ResolveRequests.h"
#include "Components/SysTask/Task.h"

static_assert(sizeof(GwChannelSettings) == 44);
static_assert(sizeof(void*) != 4 || (sizeof(GwAsyncResult) == 16 && sizeof(GwParamValue) == 12));

using namespace gateway;

namespace
{

constexpr char kUnhandled[] = "UNHANDLED EXCEPTION: %s(%d)\n";

/// Turns what `body` throws into a result.
RTS_RESULT Guarded(const auto& body, const char* unexpectedText = kUnhandled) noexcept
{
    try
    {
        return body();
    }
    catch (const cException& failure)
    {
        return failure.Result();
    }
    catch (const std::bad_alloc&)
    {
        return ERR_NO_BUFFER;
    }
    catch (...)
    {
        LogException(unexpectedText, __FILE_NAME__, __LINE__);
        return ERR_FAILED;
    }
}

/// Starts the request that `make` builds for the connection's protocol version.
RTS_RESULT Begin(GwConnectionHandle handle, GwAsyncResult& async, const auto& make,
                 const char* unexpectedText = kUnhandled)
{
    return Guarded(
        [&] {
            const LockedClient client;
            const ConnectionPtr connection = client->FindConnection(handle);
            if (!connection)
                return ERR_GW_UNKNOWN_CONNECTION;
            client->Begin(*connection, make(connection->Version()), async);
            return ERR_PENDING;
        },
        unexpectedText);
}

RTS_RESULT BeginConnect(RTS_UI32 driver, const GwParamValueList& values, GwAsyncResult& async)
{
    return Guarded([&] { return LockedClient()->BeginConnect(driver, values, async); });
}

RTS_RESULT BeginOpen(GwConnectionHandle connection, const ChannelTarget& target, const GwChannelSettings& settings,
                     GwAsyncResult& async)
{
    return Begin(connection, async,
                 [&](ProtocolVersion version) { return std::make_shared<cOpenChannelReq>(version, target, settings); });
}

RTS_RESULT BeginClose(GwConnectionHandle connection, RTS_UI32 channel, GwAsyncResult& async)
{
    return Begin(connection, async, [&](ProtocolVersion) { return std::make_shared<cCloseChannelReq>(channel); });
}

RTS_RESULT BeginSend(GwConnectionHandle connection, RTS_UI32 channel, ByteView message, GwAsyncResult& async)
{
    return Begin(connection, async, [&](ProtocolVersion) { return std::make_shared<cSendReq>(channel, message); });
}

template <typename Request>
RTS_RESULT BeginResolve(GwConnectionHandle connection, GwAsyncResult* async, const NodeSink& sink, auto... query)
{
    if (async == nullptr || !sink.IsSet())
        return ERR_PARAMETER;
    const bool plainScan = std::is_same_v<Request, cNSResolveAllReq> && sink.callback != nullptr;
    return Begin(
        connection, *async, [&](ProtocolVersion) { return std::make_shared<Request>(sink, query...); },
        plainScan ? "*EXCEPTION* UNHANDLED: %s(%d)\n" : kUnhandled);
}

RequestPtr FindRequest(const GwAsyncResult* async)
{
    return async != nullptr ? LockedClient()->FindRequest(async->requestId) : nullptr;
}

/// Waits for a request of that type, or of any. `finish` gives the result under the lock, and removes the request.
RTS_RESULT WhenComplete(const GwAsyncResult* async, std::optional<GwRequestType> type, const auto& finish)
{
    const RequestPtr request = FindRequest(async);
    if (!request || (type && request->Type() != *type))
        return ERR_PARAMETER;
    request->Wait(kWaitForever);

    const LockedClient client;
    const bool endedByAnother = client->FindRequest(request->Id()) != request;
    return endedByAnother ? ERR_FAILED : finish(client, *request);
}

/// Ends a request; `deliver` writes the outputs of one that has succeeded.
RTS_RESULT End(const GwAsyncResult* async, GwRequestType type, const auto& deliver)
{
    return WhenComplete(async, type, [&](const LockedClient& client, const cRequest& request) {
        if (request.Result() == ERR_OK)
        {
            if (const RTS_RESULT delivered = deliver(request); delivered != ERR_OK)
                return delivered;
        }
        client->RemoveRequest(request.Id());
        return request.Result();
    });
}

RTS_RESULT End(const GwAsyncResult* async, GwRequestType type)
{
    return End(async, type, [](const cRequest&) { return ERR_OK; });
}

void WriteGrant(const ChannelGrant& grant, RTS_UI32* channel, RTS_UI32* bufferSize, RTS_UI8* flags)
{
    SetOptional(channel, grant.channel);
    SetOptional(bufferSize, grant.bufferSize);
    SetOptional(flags, grant.flags);
}

/// The rest of a synchronous form, given what its Begin* has answered.
RTS_RESULT AwaitAndEnd(RTS_RESULT begun, const GwAsyncResult& async, RTS_UI32 timeoutMs, const auto& end)
{
    if (begun != ERR_PENDING)
        return begun;
    if (timeoutMs != kWaitForever)
        Await(async, timeoutMs);
    return end();
}

} // namespace

RTS_RESULT gateway::Await(const GwAsyncResult& async, RTS_UI32 timeoutMs)
{
    const RequestPtr request = FindRequest(&async);
    if (!request)
        return ERR_PARAMETER;
    if (WaitUnlessExiting(timeoutMs, kExitGraceMs, [&](RTS_UI32 stepMs) { return request->Wait(stepMs); }))
        return ERR_OK;

    const LockedClient client;
    if (request->IsComplete())
        return ERR_OK;
    client->DropConnection(request->Connection(), ERR_TIMEOUT);
    return ERR_TIMEOUT;
}

RTS_RESULT gateway::BeginShortLivedConnect(RTS_UI32 driver, std::span<const GwParamValue> values, GwAsyncResult& async,
                                           RTS_UI32 lifetimeMs)
{
    const LockedClient client;
    const RTS_RESULT result = BeginConnect(driver, {static_cast<RTS_UI32>(values.size()), values.data()}, async);
    const RequestPtr request = result == ERR_PENDING ? FindRequest(&async) : nullptr;
    if (const ConnectionPtr connection = request ? client->FindConnection(request->Connection()) : nullptr)
        connection->LimitLifetime(lifetimeMs);
    return result;
}

RTS_RESULT gateway::Connect(RTS_UI32 driver, std::span<const GwParamValue> values, GwConnectionHandle* connection,
                            RTS_UI32 timeoutMs)
{
    GwAsyncResult async{};
    return AwaitAndEnd(BeginConnect(driver, {static_cast<RTS_UI32>(values.size()), values.data()}, async), async,
                       timeoutMs, [&] { return EndConnectToGateway(&async, connection); });
}

RTS_RESULT gateway::OpenChannel(GwConnectionHandle connection, const ChannelTarget& target,
                                const GwChannelSettings& settings, ChannelGrant& grant, RTS_UI32 timeoutMs)
{
    GwAsyncResult async{};
    return AwaitAndEnd(BeginOpen(connection, target, settings, async), async, timeoutMs,
                       [&] { return EndOpenChannel(&async, &grant.channel, &grant.bufferSize, &grant.flags); });
}

RTS_RESULT gateway::CloseChannel(GwConnectionHandle connection, RTS_UI32 channel, RTS_UI32 timeoutMs)
{
    GwAsyncResult async{};
    return AwaitAndEnd(BeginClose(connection, channel, async), async, timeoutMs,
                       [&] { return EndCloseChannel(&async); });
}

RTS_RESULT gateway::SendRequest(GwConnectionHandle connection, RTS_UI32 channel, ByteView message, GwReplyData& reply,
                                RTS_UI32 timeoutMs)
{
    GwAsyncResult async{};
    return AwaitAndEnd(BeginSend(connection, channel, message, async), async, timeoutMs, [&] {
        const RTS_RESULT result = EndSendRequest(&async, &reply);
        if (result == ERR_BUFFER_SIZE)
            LockedClient()->RemoveRequest(async.requestId);
        return result;
    });
}

RTS_RESULT QUORVIN_STDCALL BeginConnectToGateway(RTS_UI32 driver, RTS_UI32 valueCount, const GwParamValue* values,
                                                 GwConnectionHandle* connection, GwAsyncResult* async)
{
    if (values == nullptr && valueCount != 0)
        return ERR_PARAMETER;
    return async != nullptr ? BeginConnect(driver, {valueCount, values}, *async)
                            : Connect(driver, {values, valueCount}, connection, kWaitForever);
}

RTS_RESULT QUORVIN_STDCALL EndConnectToGateway(GwAsyncResult* async, GwConnectionHandle* connection)
{
    return WhenComplete(async, std::nullopt, [&](const LockedClient& client, const cRequest& request) {
        client->RemoveRequest(request.Id());
        if (request.Result() == ERR_OK)
            SetOptional(connection, request.Connection());
        else
            client->DropConnection(request.Connection(), request.Result());
        return request.Result();
    });
}

RTS_RESULT QUORVIN_STDCALL DisconnectFromGateway(GwConnectionHandle handle)
{
    return Guarded([&] {
        const LockedClient client;
        const ConnectionPtr connection = client->FindConnection(handle);
        if (!connection)
            return ERR_GW_UNKNOWN_CONNECTION;
        if (const RTS_RESULT closed = connection->Drop(ERR_OK); closed != ERR_OK)
            LogError(closed, "GWClient::DisconnectFromGateway : (internal) CommDrvClose returned error %d", closed);
        return ERR_OK;
    });
}

RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveAllNodes(GwConnectionHandle connection, void* user,
                                                           GwNodeInfoCallback callback, GwAsyncResult* async)
{
    return BeginResolve<cNSResolveAllReq>(connection, async, {.user = user, .callback = callback});
}

RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveAllNodes2(GwConnectionHandle connection, void* user,
                                                            GwNodeInfoCallback2 callback, GwAsyncResult* async)
{
    return BeginResolve<cNSResolveAllReq>(connection, async, {.user = user, .callback2 = callback});
}

RTS_RESULT QUORVIN_STDCALL EndIncrementalResolveAllNodes(GwAsyncResult* async)
{
    return End(async, GwRequestType::ResolveAll);
}

RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveName(const RTS_WCHAR* name, GwConnectionHandle connection, void* user,
                                                       GwNodeInfoCallback callback, GwAsyncResult* async)
{
    return BeginResolve<cNSResolveNameReq>(connection, async, {.user = user, .callback = callback}, name);
}

RTS_RESULT QUORVIN_STDCALL EndIncrementalResolveName(GwAsyncResult* async)
{
    return End(async, GwRequestType::ResolveName);
}

RTS_RESULT QUORVIN_STDCALL BeginResolveBlockDriverAddress(RTS_UI8 driverType, RTS_UI8 driverParameter,
                                                          RTS_UI8 addressBits, const RTS_UI8* address,
                                                          GwConnectionHandle connection, void* user,
                                                          GwNodeInfoCallback2 callback, GwAsyncResult* async)
{
    return BeginResolve<cNSResolveBlkDrvAddrReq>(connection, async, {.user = user, .callback2 = callback}, driverType,
                                                 driverParameter, addressBits, address);
}

RTS_RESULT QUORVIN_STDCALL EndResolveBlockDriverAddress(GwAsyncResult* async)
{
    return End(async, GwRequestType::ResolveBlockDriverAddress);
}

RTS_RESULT QUORVIN_STDCALL BeginResolveAddress(RTS_UI32 addressLength, const RTS_UI16* address,
                                               GwConnectionHandle connection, void* user, GwNodeInfoCallback2 callback,
                                               GwAsyncResult* async)
{
    return BeginResolve<cNSResolveAddrReq>(connection, async, {.user = user, .callback2 = callback}, addressLength,
                                           address);
}

RTS_RESULT QUORVIN_STDCALL EndResolveAddress(GwAsyncResult* async)
{
    return End(async, GwRequestType::ResolveAddress);
}

RTS_RESULT QUORVIN_STDCALL BeginOpenChannel2(GwConnectionHandle connection, RTS_UI16 addressType,
                                             RTS_UI16 relativeReference, RTS_UI16 addressLength,
                                             const RTS_UI16* address, GwChannelSettings settings, RTS_UI32* channel,
                                             RTS_UI32* bufferSize, RTS_UI8* flags, GwAsyncResult* async)
{
    if (address == nullptr && addressLength != 0)
        return ERR_PARAMETER;
    const ChannelTarget target{addressType, relativeReference, {address, addressLength}};
    if (async != nullptr)
        return BeginOpen(connection, target, settings, *async);

    ChannelGrant grant;
    const RTS_RESULT result = OpenChannel(connection, target, settings, grant, kWaitForever);
    if (result == ERR_OK)
        WriteGrant(grant, channel, bufferSize, flags);
    return result;
}

RTS_RESULT QUORVIN_STDCALL BeginOpenChannel(GwConnectionHandle connection, const RTS_UI16* address,
                                            RTS_UI16 addressLength, GwChannelSettings settings, RTS_UI32* channel,
                                            RTS_UI32* bufferSize, RTS_UI8* flags, GwAsyncResult* async)
{
    return BeginOpenChannel2(connection, 0, 0, addressLength, address, settings, channel, bufferSize, flags, async);
}

RTS_RESULT QUORVIN_STDCALL EndOpenChannel(GwAsyncResult* async, RTS_UI32* channel, RTS_UI32* bufferSize, RTS_UI8* flags)
{
    return End(async, GwRequestType::OpenChannel, [&](const cRequest& request) {
        WriteGrant(static_cast<const cOpenChannelReq&>(request).Grant(), channel, bufferSize, flags);
        return ERR_OK;
    });
}

RTS_RESULT QUORVIN_STDCALL BeginCloseChannel(GwConnectionHandle connection, RTS_UI32 channel, GwAsyncResult* async)
{
    return async != nullptr ? BeginClose(connection, channel, *async) : CloseChannel(connection, channel, kWaitForever);
}

RTS_RESULT QUORVIN_STDCALL EndCloseChannel(GwAsyncResult* async)
{
    return End(async, GwRequestType::CloseChannel);
}

RTS_RESULT QUORVIN_STDCALL BeginSendRequest(GwConnectionHandle connection, RTS_UI32 channel, const void* data,
                                            RTS_UI32 size, GwReplyData* reply, GwAsyncResult* async)
{
    if ((data == nullptr && size != 0) || (async == nullptr && reply == nullptr))
        return ERR_PARAMETER;
    return async != nullptr ? BeginSend(connection, channel, AsBytes(data, size), *async)
                            : SendRequest(connection, channel, AsBytes(data, size), *reply, kWaitForever);
}

RTS_RESULT QUORVIN_STDCALL EndSendRequest(GwAsyncResult* async, GwReplyData* reply)
{
    if (reply == nullptr)
        return ERR_PARAMETER;
    return End(async, GwRequestType::Send,
               [&](const cRequest& request) { return static_cast<const cSendReq&>(request).CopyReply(*reply); });
}

RTS_RESULT QUORVIN_STDCALL GetRequestStatus(GwAsyncResult* async, GwRequestStatus* status, RTS_UI8* shift,
                                            RTS_UI32* done, RTS_UI32* total)
{
    const LockedClient client;
    const RequestPtr request = FindRequest(async);
    const Progress progress = request ? request->progress : Progress{.status = 0};
    SetOptional(status, progress.status);
    SetOptional(done, progress.done);
    SetOptional(total, progress.total);
    if (!request)
        return ERR_PARAMETER;
    SetOptional(shift, progress.shift);
    return ERR_OK;
}
