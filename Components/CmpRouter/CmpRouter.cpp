#include "Components/CmpRouter/CmpRouter.h"

#include <algorithm>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpRouter/Router.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Text.h"

using namespace router;

namespace
{

constexpr RTS_UI32 kMinTotalAddressLength = 2;

constinit NeverDestroyed<Router> g_router;

/// Runs `work` under the router's lock. Drivers' and handlers' code runs within, so nothing may be thrown out of it.
template <typename Work>
RTS_RESULT Locked(Work work)
{
    const std::lock_guard lock(g_lock);
    return NoThrow(ERR_FAILED, work);
}

RouterHandle HandleOrFirst(RouterHandle handle)
{
    return IsValidHandle(handle) ? handle : HandleOf(RouterInstance{});
}

template <typename Work>
RTS_RESULT WithInstance(RouterHandle handle, Work work)
{
    return Locked([&] {
        for (RouterInstance& instance : g_router->Networks().ActiveInstances())
        {
            if (HandleOf(instance) == handle)
                return work(instance);
        }
        return ERR_PARAMETER;
    });
}

RTS_RESULT GetAddress(RouterHandle handle, NodeAddress RouterInstance::*which, NodeAddress* address)
{
    if (address == nullptr)
        return ERR_PARAMETER;
    *address = {};
    return WithInstance(HandleOrFirst(handle), [&](const RouterInstance& instance) {
        *address = instance.*which;
        return ERR_OK;
    });
}

RTS_RESULT MaxPayloadFor(RTS_UI64 headerWords, RTS_UI16& size)
{
    const size_t headerSize = HeaderSize(std::min<RTS_UI64>(headerWords, kMaxDatagramSize) * kWordSize);
    size = static_cast<RTS_UI16>(kMaxDatagramSize - std::min<size_t>(headerSize, kMaxDatagramSize));
    return size != 0 ? ERR_OK : ERR_MSGSIZE;
}

} // namespace

RTS_RESULT router::HandleData(NetworkInterfaceHandle handle, const BlockAddress& sender, ByteView datagram,
                              bool senderOnNetwork)
{
    if (datagram.size() > kMaxDatagramSize)
        return ERR_OK;
    const std::optional<Datagram> parsed = ParseDatagram(datagram);
    return Locked([&] {
        const NetworkInterfaceEntry* network = g_router->Networks().FindInterface(handle);
        if (!parsed || network == nullptr || network->owner == nullptr)
            return ERR_OK;
        return g_router->RouteDatagram(*network->owner, *parsed,
                                       {.network = network, .sender = sender, .senderOnNetwork = senderOnNetwork});
    });
}

RTS_RESULT RouterRegisterNetworkInterface(const NetworkInterfaceInfo* info, NetworkInterfaceHandle* handle)
{
    if (info == nullptr)
        return ERR_PARAMETER;

    // The caller's record may end before the type.
    NetworkInterfaceInfo ordinary{};
    std::memcpy(&ordinary, info, offsetof(NetworkInterfaceInfo, type));
    return RouterRegisterNetworkInterface2(&ordinary, handle);
}

RTS_RESULT RouterRegisterNetworkInterface2(const NetworkInterfaceInfo* info, NetworkInterfaceHandle* handle)
{
    if (info == nullptr || info->pfSend == nullptr || handle == nullptr)
        return ERR_PARAMETER;
    return Locked([&] { return g_router->Networks().Register(*info, *handle); });
}

RTS_RESULT RouterRegisterOnDemandNWInterface(const NetworkInterfaceInfo* info, const void* /*ignored*/,
                                             NetworkInterfaceHandle* handle)
{
    return RouterRegisterNetworkInterface(info, handle);
}

RTS_RESULT RouterUnregisterNetworkInterface(NetworkInterfaceHandle handle)
{
    return Locked([&] {
        NetworkInterfaceEntry* network = g_router->Networks().FindInterface(handle);
        if (network == nullptr)
        {
            Log(LOG_ERROR, "Tried to unregister an invalid network interface <interface>0x%x</interface>", handle);
            return ERR_NO_OBJECT;
        }
        g_router->Unregister(*network);
        return ERR_OK;
    });
}

RTS_RESULT RouterHandleData(NetworkInterfaceHandle handle, BlockAddress sender, const void* data, RTS_UI32 length)
{
    if (data == nullptr)
        return ERR_OK;
    return router::HandleData(handle, sender, AsBytes(data, length), true);
}

RTS_RESULT RouterGetBlkAddresses(const void* data, RTS_UI32 length, RouterPeerAddress* receiver,
                                 RouterPeerAddress* sender, RTS_UI32* headerLength)
{
    if (data == nullptr || receiver == nullptr || sender == nullptr)
        return ERR_PARAMETER;
    const std::optional<Datagram> datagram = ParseDatagram(AsBytes(data, length));
    if (!datagram)
        return ERR_FAILED;
    *receiver = datagram->ReceiverAddress();
    *sender = datagram->SenderAddress();
    SetOptional(headerLength, length - static_cast<RTS_UI32>(datagram->payload.size()));
    return ERR_OK;
}

RTS_RESULT RouterRegisterProtocolHandler(RTS_UI32 protocolId, RouterProtocolHandler handler)
{
    return Locked([&] { return g_router->RegisterHandler(protocolId, handler); });
}

RTS_RESULT RouterSend2(RouterHandle router, RouterPeerAddress receiver, RTS_UI8 protocolId, RTS_UI8 messageId,
                       RTS_UI8 priority, const void* data, RTS_UI32 length, RTS_UI32 queueIfBusy)
{
    if (receiver.length > MAX_NODEADDR_LEN || (receiver.words == nullptr && receiver.length != 0) ||
        (data == nullptr && length != 0))
        return ERR_PARAMETER;
    const Datagram datagram{
        {.flags = Datagram::PriorityFlags(priority), .protocolId = protocolId, .messageId = messageId},
        AsBytes(data, length)};
    return WithInstance(router, [&](RouterInstance& instance) {
        return g_router->Send(instance, receiver, datagram, queueIfBusy != 0);
    });
}

RTS_RESULT RouterSend(RouterHandle router, RouterPeerAddress receiver, RTS_UI8 protocolId, RTS_UI8 messageId,
                      RTS_UI8 priority, const void* data, RTS_UI32 length)
{
    return RouterSend2(router, receiver, protocolId, messageId, priority, data, length, 0);
}

RTS_I32 RouterCompareAddresses(const RouterPeerAddress* first, const RouterPeerAddress* second)
{
    return first != nullptr && second != nullptr && first->type == second->type &&
           (first->type != kAddressRelative || first->reference == second->reference) &&
           std::ranges::equal(AddressBytes(*first), AddressBytes(*second));
}

RTS_RESULT RouterGetInstanceByName(const char* name, RouterHandle* router)
{
    if (router == nullptr)
        return ERR_PARAMETER;
    *router = RTS_INVALID_HANDLE;
    return Locked([&] {
        for (const RouterInstance& instance : g_router->Networks().ActiveInstances())
        {
            if (name == nullptr || instance.name == name)
            {
                *router = HandleOf(instance);
                return ERR_OK;
            }
        }
        return ERR_FAILED;
    });
}

RTS_RESULT RouterGetName(RouterHandle router, char* name, RTS_I32 size)
{
    if (name == nullptr || size <= 0)
        return ERR_PARAMETER;
    return WithInstance(router, [&](const RouterInstance& instance) {
        return CopyText({name, static_cast<size_t>(size)}, instance.name) ? ERR_OK : ERR_BUFFER_SIZE;
    });
}

RTS_RESULT RouterGetHostAddress(RouterHandle router, NodeAddress* address)
{
    return GetAddress(router, &RouterInstance::address, address);
}

RTS_RESULT RouterGetParentAddress(RouterHandle router, NodeAddress* address)
{
    return GetAddress(router, &RouterInstance::parentAddress, address);
}

RTS_RESULT RouterGetMaxMessageSize(RouterHandle router, RouterPeerAddress receiver, RTS_UI16* size)
{
    if (size == nullptr)
        return ERR_PARAMETER;
    *size = 0;
    return WithInstance(router, [&](const RouterInstance& instance) {
        if (receiver.length == 0)
            return MaxPayloadFor(kBroadcastIdSize / kWordSize + instance.address.length, *size);
        const RTS_I64 senderWords = receiver.type == kAddressRelative
                                        ? std::max<RTS_I64>(-RTS_I64{receiver.reference}, 0)
                                        : instance.address.length;
        return MaxPayloadFor(senderWords + receiver.length, *size);
    });
}

RTS_RESULT RouterGetMaxMessageSizeByAddressLength(RouterHandle /*ignored*/, RTS_UI32 totalLength, RTS_UI16* size)
{
    return size != nullptr ? MaxPayloadFor(totalLength, *size) : ERR_PARAMETER;
}

RTS_RESULT RouterGetMaxAddressSize(RouterHandle router, RouterPeerAddress receiver, RTS_UI8* totalLength)
{
    if (totalLength == nullptr || receiver.length > MAX_NODEADDR_LEN)
        return ERR_PARAMETER;
    return WithInstance(router, [&](const RouterInstance& instance) {
        *totalLength = static_cast<RTS_UI8>(instance.address.length + receiver.length);
        return *totalLength >= kMinTotalAddressLength ? ERR_OK : ERR_FAILED;
    });
}

RTS_RESULT RouterCalculateNodeAddr(RTS_UI16 interfaceType, RTS_UI8 addressBits, const BlockAddress* blockAddress,
                                   NodeAddress* address)
{
    if (address == nullptr || BytesFor(addressBits) > kMaxBlockAddressSize ||
        (blockAddress != nullptr && blockAddress->length > kMaxBlockAddressSize))
        return ERR_PARAMETER;
    if (interfaceType == kInterfaceOrdinary)
        return RouterGetHostAddress(nullptr, address) == ERR_OK ? ERR_OK : ERR_FAILED;
    if (addressBits == 0 || blockAddress == nullptr || blockAddress->length == 0)
        return ERR_PARAMETER;
    return Locked([&] { return g_router->CalculateNodeAddress(interfaceType, addressBits, *blockAddress, *address); });
}

namespace
{

constexpr RTS_UI32 kIecVersion = 0x03020000;

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&RouterGetInstanceByName>("routergetinstancebyname", kIecVersion),
    IecRow<&RouterGetName>("routergetname", kIecVersion),
    IecRow<&RouterGetHostAddress>("routergethostaddress", kIecVersion),
    IecRow<&RouterGetParentAddress>("routergetparentaddress", kIecVersion),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(RouterRegisterNetworkInterface),
    C_ROW(RouterRegisterNetworkInterface2),
    C_ROW(RouterRegisterOnDemandNWInterface),
    C_ROW(RouterUnregisterNetworkInterface),
    C_ROW(RouterHandleData),
    C_ROW(RouterRegisterProtocolHandler),
    C_ROW(RouterSend2),
    C_ROW(RouterSend),
    C_ROW(RouterGetBlkAddresses),
    C_ROW(RouterCompareAddresses),
    C_ROW(RouterGetInstanceByName),
    C_ROW(RouterGetName),
    C_ROW(RouterGetHostAddress),
    C_ROW(RouterGetParentAddress),
    C_ROW(RouterGetMaxMessageSize),
    C_ROW(RouterGetMaxMessageSizeByAddressLength),
    C_ROW(RouterGetMaxAddressSize),
    C_ROW(RouterCalculateNodeAddr),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpRouter, kIecFunctions, kFunctions);

RTS_RESULT CmpRouterExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpRouterHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    return Locked([hook] {
        switch (hook)
        {
        case CH_INIT_BASE:
            g_router->Configure();
            break;
        case CH_INIT_EVENTS:
            g_router->ScheduleAddressUpdate();
            break;
        case CH_INIT_LATE:
            g_router->Networks().Start();
            break;
        case CH_COMM_CYCLE:
            g_router->Cycle();
            break;
        case CH_EXIT_BASE:
            *g_router = {};
            break;
        default:
            break;
        }
        return ERR_OK;
    });
}

} // namespace

RTS_RESULT CmpRouter__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpRouterExportFunctions, .hook = CmpRouterHook});
}
