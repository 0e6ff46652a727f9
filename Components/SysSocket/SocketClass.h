// The class of objects through which a component can use sockets without importing the functions.
#pragma once

#include "Components/CM/ClassObject.h"
#include "Components/SysSocket/SysSocket.h"

inline constexpr ClassId kSocketClassId = 309;
inline constexpr InterfaceId kSocketInterfaceId = 304;
inline constexpr RTS_UI32 kSocketParametersVersion = 1;

struct SocketParameters
{
    RTS_UI32 version;
    RTS_I32 family;
    RTS_I32 type;
    RTS_I32 protocol;
};

struct SocketInterface
{
    ClassObject* object;

    /// `id` is the component's or the class's. The socket also becomes the object's handle.
    RTS_HANDLE (*Create)(ClassObject* object, ClassId id, const SocketParameters* parameters, RTS_RESULT* result);
    decltype(&SysSockClose) Close = SysSockClose;
    decltype(&SysSockSetOption) SetOption = SysSockSetOption;
    decltype(&SysSockGetOption) GetOption = SysSockGetOption;
    decltype(&SysSockBind) Bind = SysSockBind;
    decltype(&SysSockListen) Listen = SysSockListen;
    decltype(&SysSockAccept) Accept = SysSockAccept;
    decltype(&SysSockConnect) Connect = SysSockConnect;
    decltype(&SysSockSelect) Select = SysSockSelect;
    decltype(&SysSockShutdown) Shutdown = SysSockShutdown;
    decltype(&SysSockIoctl) Ioctl = SysSockIoctl;
    decltype(&SysSockFdIsset) FdIsset = SysSockFdIsset;
    decltype(&SysSockFdInit) FdInit = SysSockFdInit;
    decltype(&SysSockRecv) Recv = SysSockRecv;
    decltype(&SysSockSend) Send = SysSockSend;
};

namespace sock
{

RTS_RESULT CreateObjectPool();
void DeleteObjectPool();
void* CreateObject(ClassId classId, RTS_RESULT* result);

/// Drops one reference; the last one gives the object back to the pool.
RTS_RESULT DeleteObject(void* instance);

} // namespace sock
