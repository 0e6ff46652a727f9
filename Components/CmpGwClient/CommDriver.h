// The contract between the gateway client and a transport. The client calls a transport's functions under its own
// lock, so a transport must hold no lock when it calls the client.
#pragma once

#include "quorvin/Gateway.h"

inline constexpr RTS_UI32 kMaxCommDrivers = 5;

/// What both built-in transports give as GwCommDriverDescription::registrationValue.
inline constexpr RTS_UI32 kCommDriverRegistrationValue = 5;

// Kinds of GWClientConnectionReady.
inline constexpr RTS_UI32 kGwCanSend = 0;
inline constexpr RTS_UI32 kGwCanReceive = 1;

/// A connect under way. The client fills the first two fields; the others are the transport's to use.
struct GwConnectCompletion
{
    RTS_UINTPTR request = 0;
    void (*callback)(GwConnectCompletion* completion) = nullptr;
    RTS_HANDLE event = RTS_INVALID_HANDLE;
    RTS_UINTPTR id = 0;
};

struct GwParamValueList
{
    RTS_UI32 count;
    const GwParamValue* values;
};

struct GwReceiveData
{
    void* buffer;
    RTS_UI32 received;
};

struct GwCommDriverFunctions
{
    /// ERR_OK with the handle, a failure, or ERR_PENDING: the transport then calls the completion's callback once,
    /// with the record or a copy of it, and CommDrvEndConnect gives the outcome.
    RTS_RESULT(*CommDrvBeginConnect)
    (const GwParamValueList* values, RTS_HANDLE* handle, GwConnectCompletion* completion);
    RTS_RESULT (*CommDrvEndConnect)(GwConnectCompletion* completion, RTS_HANDLE* handle);

    /// Neither transfer blocks. After ERR_PENDING, or fewer bytes than asked, the transport calls
    /// GWClientConnectionReady once it can go on.
    RTS_RESULT (*CommDrvSend)(RTS_HANDLE handle, const void* data, RTS_UI32 size, RTS_UI32* sent);
    RTS_RESULT (*CommDrvReceive)(RTS_HANDLE handle, GwReceiveData* data, RTS_UI32 size);

    /// Called exactly once for every handle that a connect gave.
    RTS_RESULT (*CommDrvClose)(RTS_HANDLE handle);
};

struct GwCommDriverDescription
{
    RTS_UI32 reserved;
    RTS_UI32 index; ///< not read; the client assigns it
    GwCommDriverTypeId typeId;
    const RTS_WCHAR* name;
    GwCommDriverParamList params;
    RTS_UI32 registrationValue;
};

/// Copies the description, but not the default values that its parameters point to. Lasts until the runtime stops.
RTS_RESULT GWClientRegisterCommDrv(const GwCommDriverFunctions* functions, const GwCommDriverDescription* description,
                                   RTS_UI32* index);

/// Lets the client send or receive on the calling thread, which may also run its users' callbacks.
RTS_RESULT GWClientConnectionReady(RTS_UI32 driver, RTS_HANDLE handle, RTS_UI32 kind);
