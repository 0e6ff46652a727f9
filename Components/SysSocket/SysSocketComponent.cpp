#include <algorithm>

#include "Components/CM/ComponentFrame.h"
#include "Components/SysSocket/Adapters.h"
#include "Components/SysSocket/SocketClass.h"
#include "Components/SysSocket/SocketOs.h"
#include "support/Text.h"

namespace
{

/// SocketAdapterInfo with the texts inside.
struct IecAdapterInfo
{
    RTS_UI32 size;
    RTS_UI32 version;
    RTS_UI32 id;
    RTS_UI32 reserved;
    RTS_WCHAR name[kAdapterTextSize];
    RTS_WCHAR description[kAdapterTextSize];
    RTS_UI8 mac[6];
    RTS_UI16 type;
    RTS_UI32 flags;
    RTS_UI32 ip;
    RTS_UI32 mask;
    RTS_UI32 gateway;
};
static_assert(sizeof(IecAdapterInfo) == 1064);

RTS_RESULT PrepareBuffer(IecAdapterInfo* buffer, RTS_UI32* size)
{
    if (buffer == nullptr || size == nullptr)
        return ERR_PARAMETER;
    if (*size < sizeof(*buffer))
        return ERR_BUFFER_SIZE;
    *size = sizeof(*buffer);
    *buffer = {};
    return ERR_OK;
}

const void* CopyAdapter(const SocketAdapterInfo* adapter, IecAdapterInfo& buffer)
{
    if (adapter == nullptr)
        return RTS_INVALID_HANDLE;
    buffer = {.size = sizeof(buffer),
              .version = adapter->version,
              .id = adapter->id,
              .reserved = adapter->reserved,
              .type = adapter->type,
              .flags = adapter->flags,
              .ip = adapter->ip,
              .mask = adapter->mask,
              .gateway = adapter->gateway};
    CopyText(buffer.name, adapter->name);
    CopyText(buffer.description, adapter->description);
    std::copy_n(adapter->mac, std::size(buffer.mac), buffer.mac);
    return adapter;
}

const void* CopyFirstAdapter(IecAdapterInfo* buffer, RTS_UI32* size, RTS_RESULT* result)
{
    if (const RTS_RESULT problem = PrepareBuffer(buffer, size); problem != ERR_OK)
        return NoHandle(result, problem);
    return CopyAdapter(SysSockGetFirstAdapterInfo(result), *buffer);
}

const void* CopyNextAdapter(const SocketAdapterInfo* previous, IecAdapterInfo* buffer, RTS_UI32* size,
                            RTS_RESULT* result)
{
    if (const RTS_RESULT problem = PrepareBuffer(buffer, size); problem != ERR_OK)
        return NoHandle(result, problem);
    return CopyAdapter(SysSockGetNextAdapterInfo(previous, result), *buffer);
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysSockCreate>("syssockcreate", kVersion3560),
    IecRow<&SysSockClose>("syssockclose", kVersion3560),
    IecRow<&SysSockSetOption>("syssocksetoption", kVersion3560),
    IecRow<&SysSockGetOption>("syssockgetoption", kVersion3560),
    IecRow<&SysSockBind>("syssockbind", kVersion3560),
    IecRow<&SysSockGetHostName>("syssockgethostname", kVersion3560),
    IecRow<&SysSockGetHostByName>("syssockgethostbyname", kVersion3560),
    IecRow<&SysSockInetNtoa>("syssockinetntoa", kVersion3560),
    IecRow<&SysSockInetAddr>("syssockinetaddr", kVersion3560),
    IecRow<&SysSockHtons>("syssockhtons", kVersion3560),
    IecRow<&SysSockHtonl>("syssockhtonl", kVersion3560),
    IecRow<&SysSockNtohs>("syssockntohs", kVersion3560),
    IecRow<&SysSockNtohl>("syssockntohl", kVersion3560),
    IecRow<&SysSockListen>("syssocklisten", kVersion3560),
    IecRow<&SysSockAccept>("syssockaccept", kVersion3560),
    IecRow<&SysSockConnect>("syssockconnect", kVersion3560),
    IecRow<&SysSockSelect>("syssockselect", kVersion3560),
    IecRow<&SysSockShutdown>("syssockshutdown", kVersion3560),
    IecRow<&SysSockIoctl>("syssockioctl", kVersion3560),
    IecRow<&SysSockRecv>("syssockrecv", kVersion3560),
    IecRow<&SysSockSend>("syssocksend", kVersion3560),
    IecRow<&SysSockRecvFrom>("syssockrecvfrom", kVersion3560),
    IecRow<&SysSockSendTo>("syssocksendto", kVersion3560),
    IecRow<&SysSockCloseUdp>("syssockcloseudp", kVersion3560),
    IecRow<&SysSockSendToUdp>("syssocksendtoudp", kVersion3560),
    IecRow<&SysSockRecvFromUdp>("syssockrecvfromudp", kVersion3560),
    IecRow<&SysSockRecvFromUdp>("syssockrecvfromudp2", kVersion3560),
    IecRow<&SysSockGetRecvSizeUdp>("syssockgetrecvsizeudp", kVersion3560),
    IecRow<&SysSockGetOSHandle>("syssockgetoshandle", kVersion3560),
    IecRow<&SysSockPing>("syssockping", kVersion3560),
    IecRow<&SysSockGetSubnetMask>("syssockgetsubnetmask", kVersion3560),
    IecRow<&SysSockCreateUdp>("syssockcreateudp", kVersion3560),
    IecRow<&SysSockFdIsset>("syssockfdisset", kVersion3560, 0x25248CA6),
    IecRow<&SysSockFdInit>("syssockfdinit", kVersion3560, 0x09C72D7D),
    IecRow<&SysSockFdZero>("syssockfdzero", kVersion3560, 0xD6D9FDA1),
    IecRow<&CopyFirstAdapter>("syssockgetfirstadapterinfo", kVersion3560, 0x0FE33BC1),
    IecRow<&CopyNextAdapter>("syssockgetnextadapterinfo", kVersion3560, 0x1BE45D9D),
    IecRow<&SysSockSetIpAddressAndNetMask>("syssocksetipaddressandnetmask", kVersion3560, 0x01D16C55),
    IecRow<&SysSockGetPeerName>("syssockgetpeername", kVersion3560, 0xE0A45F4A),
    IecRow<&SysSockGetSockName>("syssockgetsockname", kVersion3560, 0x7EE86135),
    IecRow<&NotImplementedStub<const char*, const char*>>("syssocksetsubnetmask", kVersion3560),
    IecRow<&NotImplementedStub<const char*, const char*>>("syssocksetipaddress", kVersion3560),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysSockCreate),
    C_ROW(SysSockClose),
    C_ROW(SysSockSetOption),
    C_ROW(SysSockGetOption),
    C_ROW(SysSockBind),
    C_ROW(SysSockGetHostName),
    C_ROW(SysSockGetHostByName),
    C_ROW(SysSockInetNtoa),
    C_ROW(SysSockInetAddr),
    C_ROW(SysSockHtons),
    C_ROW(SysSockHtonl),
    C_ROW(SysSockNtohs),
    C_ROW(SysSockNtohl),
    C_ROW(SysSockListen),
    C_ROW(SysSockAccept),
    C_ROW(SysSockConnect),
    C_ROW(SysSockSelect),
    C_ROW(SysSockShutdown),
    C_ROW(SysSockIoctl),
    C_ROW(SysSockRecv),
    C_ROW(SysSockSend),
    C_ROW(SysSockRecvFrom),
    C_ROW(SysSockSendTo),
    C_ROW(SysSockCloseUdp),
    C_ROW(SysSockSendToUdp),
    C_ROW(SysSockRecvFromUdp),
    C_ROW(SysSockGetRecvSizeUdp),
    C_ROW(SysSockGetOSHandle),
    C_ROW(SysSockPing),
    C_ROW(SysSockGetSubnetMask),
    C_ROW(SysSockCreateUdp),
    C_ROW(SysSockFdIsset),
    C_ROW(SysSockFdInit),
    C_ROW(SysSockFdZero),
    C_ROW(SysSockGetFirstAdapterInfo),
    C_ROW(SysSockGetNextAdapterInfo),
    C_ROW(SysSockSetIpAddressAndNetMask),
    C_ROW(SysSockGetPeerName),
    C_ROW(SysSockGetSockName),
    StubRow(NotImplementedStub, "SysSockSetSubnetMask"),
    StubRow(NotImplementedStub, "SysSockSetIPAddress"),
    {},
};

constinit ComponentFrame g_frame(CMPID_SysSocket, kIecFunctions, kFunctions);
bool g_libraryStarted = false;

RTS_RESULT SysSocketExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT SysSocketHookFunction(RTS_UI32 hook, RTS_UINTPTR, RTS_UINTPTR)
{
    switch (hook)
    {
    case CH_INIT_OS:
        g_libraryStarted = sock::os::StartLibrary();
        break;
    case CH_INIT_LOGGER:
        return sock::CreateObjectPool();
    case CH_INIT_EVENTS:
        sock::StartAdapterList();
        break;
    case CH_COMM_CYCLE:
        sock::RefreshAdapterListWhenDue();
        break;
    case CH_EXIT_EVENTS:
        sock::StopAdapterList();
        break;
    case CH_EXIT_OS:
        sock::DeleteObjectPool();
        // The library counts its users, and the host may be one of them.
        if (std::exchange(g_libraryStarted, false))
            sock::os::StopLibrary();
        break;
    default:
        break;
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT SysSocket__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init,
                         {.exportFunctions = SysSocketExportFunctions,
                          .createInstance = sock::CreateObject,
                          .deleteInstance = sock::DeleteObject,
                          .hook = SysSocketHookFunction},
                         kSocketClassId);
}
