// CmpGwClient: the gateway client as the rest of the library uses it. The functions are documented in
// quorvin/Gateway.h; what a transport needs is in CommDriver.h.
#pragma once

#include <span>
#include <type_traits>

#include "quorvin/Component.h"
#include "quorvin/Gateway.h"
#include "support/Bytes.h"

extern "C" QUORVIN_API RTS_RESULT CmpGwClient__Entry(ComponentInitStruct* init);

namespace gateway
{

inline constexpr GwConnectionHandle kNoConnection = 0;

struct ChannelTarget
{
    RTS_UI16 addressType = 0;
    RTS_UI16 relativeReference = 0;
    std::span<const RTS_UI16> address;
};

struct ChannelGrant
{
    RTS_UI32 channel = 0;
    RTS_UI32 bufferSize = 0;
    RTS_UI8 flags = 0;
};

/// Waits until a request that was begun is complete; its End* function then returns at once. When the time runs out
/// first, the request's whole connection is dropped with ERR_TIMEOUT, and that is the result here too. A task that is
/// asked to exit waits for kExitGraceMs at most.
RTS_RESULT Await(const GwAsyncResult& async, RTS_UI32 timeoutMs);

/// BeginConnectToGateway for work that nobody awaits: the connection is dropped with ERR_TIMEOUT when it reaches that
/// age.
RTS_RESULT BeginShortLivedConnect(RTS_UI32 driver, std::span<const GwParamValue> values, GwAsyncResult& async,
                                  RTS_UI32 lifetimeMs);

// The synchronous forms, with the time limit of Await. None leaves a request behind.
RTS_RESULT Connect(RTS_UI32 driver, std::span<const GwParamValue> values, GwConnectionHandle* connection,
                   RTS_UI32 timeoutMs);
RTS_RESULT OpenChannel(GwConnectionHandle connection, const ChannelTarget& target, const GwChannelSettings& settings,
                       ChannelGrant& grant, RTS_UI32 timeoutMs);
RTS_RESULT CloseChannel(GwConnectionHandle connection, RTS_UI32 channel, RTS_UI32 timeoutMs);
RTS_RESULT SendRequest(GwConnectionHandle connection, RTS_UI32 channel, ByteView message, GwReplyData& reply,
                       RTS_UI32 timeoutMs);

/// An exported function in the calling convention of the component tables.
template <auto Exported>
struct TableForm;

template <typename Result, typename... Args, Result(QUORVIN_STDCALL* Exported)(Args...)>
struct TableForm<Exported>
{
    static RTS_RESULT Call(Args... args)
    {
        if constexpr (std::is_void_v<Result>)
        {
            Exported(args...);
            return ERR_OK;
        }
        else
            return Exported(args...);
    }
};

} // namespace gateway

inline constexpr auto& GWClientGetInterfaceVersion = gateway::TableForm<&GetInterfaceVersion>::Call;
inline constexpr auto& GWClientEnumCommDrivers = gateway::TableForm<&EnumCommDrivers>::Call;
inline constexpr auto& GWClientEnumCommDrivers2 = gateway::TableForm<&EnumCommDrivers2>::Call;
inline constexpr auto& GWClientBeginConnectToGateway = gateway::TableForm<&BeginConnectToGateway>::Call;
inline constexpr auto& GWClientEndConnectToGateway = gateway::TableForm<&EndConnectToGateway>::Call;
inline constexpr auto& GWClientDisconnectFromGateway = gateway::TableForm<&DisconnectFromGateway>::Call;
inline constexpr auto& GWClientBeginIncrementalResolveAllNodes =
    gateway::TableForm<&BeginIncrementalResolveAllNodes>::Call;
inline constexpr auto& GWClientBeginIncrementalResolveAllNodes2 =
    gateway::TableForm<&BeginIncrementalResolveAllNodes2>::Call;
inline constexpr auto& GWClientEndIncrementalResolveAllNodes = gateway::TableForm<&EndIncrementalResolveAllNodes>::Call;
inline constexpr auto& GWClientBeginIncrementalResolveName = gateway::TableForm<&BeginIncrementalResolveName>::Call;
inline constexpr auto& GWClientEndIncrementalResolveName = gateway::TableForm<&EndIncrementalResolveName>::Call;
inline constexpr auto& GWClientBeginResolveBlockDriverAddress =
    gateway::TableForm<&BeginResolveBlockDriverAddress>::Call;
inline constexpr auto& GWClientEndResolveBlockDriverAddress = gateway::TableForm<&EndResolveBlockDriverAddress>::Call;
inline constexpr auto& GWClientBeginResolveAddress = gateway::TableForm<&BeginResolveAddress>::Call;
inline constexpr auto& GWClientEndResolveAddress = gateway::TableForm<&EndResolveAddress>::Call;
inline constexpr auto& GWClientBeginOpenChannel2 = gateway::TableForm<&BeginOpenChannel2>::Call;
inline constexpr auto& GWClientBeginOpenChannel = gateway::TableForm<&BeginOpenChannel>::Call;
inline constexpr auto& GWClientEndOpenChannel = gateway::TableForm<&EndOpenChannel>::Call;
inline constexpr auto& GWClientBeginCloseChannel = gateway::TableForm<&BeginCloseChannel>::Call;
inline constexpr auto& GWClientEndCloseChannel = gateway::TableForm<&EndCloseChannel>::Call;
inline constexpr auto& GWClientBeginSendRequest = gateway::TableForm<&BeginSendRequest>::Call;
inline constexpr auto& GWClientEndSendRequest = gateway::TableForm<&EndSendRequest>::Call;
