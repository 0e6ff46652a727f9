/*
 * The gateway client: reaches controllers through a separate gateway process.
 *
 * These functions work while the runtime runs, that is, while a connection object exists. A transport is registered
 * once a connection object has used it. Any thread may call them. Callbacks must not throw.
 *
 * Begin* starts a request and returns ERR_PENDING; any other result means that nothing was started. Every started
 * request completes exactly once and must be ended with its End* function, which waits for it without a time limit and
 * gives ERR_PARAMETER for a request that is unknown, already ended or of another kind. Outputs are written on success
 * only, and may be null unless noted. Where the GwAsyncResult may be null, Begin* then waits and returns what End*
 * would. Common failures: ERR_PARAMETER, ERR_NO_BUFFER (no memory), ERR_GW_UNKNOWN_CONNECTION, and whatever the
 * gateway or the transport reports.
 */
#ifndef QUORVIN_GATEWAY_H
#define QUORVIN_GATEWAY_H

#include "quorvin/Node.h"
#include "quorvin/Types.h"

QUORVIN_BEGIN_C

#define ERR_GW_VERSION 4u              /* the gateway speaks a protocol version that is not supported */
#define ERR_GW_REFUSED 256u            /* nothing accepts connections at that address */
#define ERR_GW_CLOSED 257u             /* the connection to the gateway has ended */
#define ERR_GW_ADDRESS 262u            /* a relative address, and a gateway older than protocol 0.4 */
#define ERR_GW_REPLY_SIZE 449u         /* a reply of unexpected length */
#define ERR_GW_UNKNOWN_CONNECTION 456u /* no such GwConnectionHandle, or no longer */

/* Units of a channel or parameter name, terminator included. */
#define GW_NAME_SIZE 20

/* Types of transport parameters. */
enum
{
    GW_PARAM_WORD = 20, /* RTS_UI16 */
    GW_PARAM_TEXT = 29  /* terminated 8-bit text */
};

/* What the client itself reports through GetRequestStatus. A gateway's progress reports bring values of their own. */
typedef RTS_UI16 GwRequestStatus;
enum
{
    GW_STATUS_SENDING = 32,
    GW_STATUS_RECEIVING = 33,
    GW_STATUS_SENT = 34
};

typedef RTS_UI32 GwConnectionHandle;

/*
 * Names a request. The caller sets the first two fields and Begin* the others. On completion hEvent is set, then
 * pfCallback (may be null) gets a copy of the record and may end the request with it. It runs on the thread that
 * completed the request: one of the runtime's, or the caller of DisconnectFromGateway. It should not block.
 */
typedef struct GwAsyncResult
{
    void* pUser;
    void(QUORVIN_STDCALL* pfCallback)(struct GwAsyncResult* async);
    RTS_HANDLE hEvent; /* a runtime event; valid until the request is ended */
    RTS_UI32 requestId;
} GwAsyncResult;

typedef struct GwChannelSettings
{
    RTS_UI32 bufferSize; /* the size to ask for; the controller may grant less */
    RTS_WCHAR name[GW_NAME_SIZE];
} GwChannelSettings;

/* The caller's buffer for a reply message. `size` is its capacity before the call and the reply's size after it. */
typedef struct GwReplyData
{
    RTS_UI8* buffer;
    RTS_UI32 size;
} GwReplyData;

typedef struct GwCommDriverTypeId
{
    RTS_UI8 bytes[16];
} GwCommDriverTypeId;

/* A parameter that a transport takes; `value` points to its default. */
typedef struct GwCommDriverParam
{
    RTS_WCHAR name[GW_NAME_SIZE];
    RTS_UI32 id;
    RTS_UI32 type;
    const void* value;
} GwCommDriverParam;

typedef struct GwCommDriverParamList
{
    RTS_UI32 count;
    const GwCommDriverParam* params;
} GwCommDriverParamList;

/* A parameter's value for one connect. */
typedef struct GwParamValue
{
    RTS_UI32 id;
    RTS_UI32 type;
    const void* value;
} GwParamValue;

/* Describe one transport. They run on the caller's thread; the pointers are valid during the call. */
typedef void(QUORVIN_STDCALL* GwCommDriverCallback)(RTS_UI32 driver, const GwCommDriverTypeId* typeId,
                                                    const RTS_WCHAR* name, const GwCommDriverParamList* params,
                                                    RTS_I32 isLast, RTS_UI32 registrationValue);
typedef void(QUORVIN_STDCALL* GwCommDriverCallback2)(void* user, RTS_UI32 driver, const GwCommDriverTypeId* typeId,
                                                     const RTS_WCHAR* name, const GwCommDriverParamList* params,
                                                     RTS_I32 isLast, RTS_UI32 registrationValue);

/*
 * Describe one node; the pointers are valid during the call, and address lengths count words. They run on a thread of
 * the runtime that holds the gateway client's lock, so they must not wait for a request or for a thread that makes one.
 */
typedef void(QUORVIN_STDCALL* GwNodeInfoCallback)(void* user, const RTS_UI16* address, RTS_UI32 addressLength,
                                                  const RTS_UI16* parentAddress, RTS_UI32 parentAddressLength,
                                                  RTS_UI32 channels, RTS_UI32 targetId, const RTS_WCHAR* nodeName,
                                                  const RTS_WCHAR* deviceName);
typedef void(QUORVIN_STDCALL* GwNodeInfoCallback2)(void* user, const RTS_UI16* address, RTS_UI32 addressLength,
                                                   const RTS_UI16* parentAddress, RTS_UI32 parentAddressLength,
                                                   RTS_UI32 channels, RTS_UI32 targetType, RTS_UI32 targetId,
                                                   RTS_UI32 targetVersion, const RTS_WCHAR* nodeName,
                                                   const RTS_WCHAR* deviceName, const RTS_WCHAR* vendorName);

/* The version of this interface, 1.8. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL GetInterfaceVersion(RTS_UI16* major, RTS_UI16* minor);

/* Call back once for each registered transport, in the order of their indices. */
QUORVIN_API void QUORVIN_STDCALL EnumCommDrivers(GwCommDriverCallback callback);
QUORVIN_API void QUORVIN_STDCALL EnumCommDrivers2(GwCommDriverCallback2 callback, void* user);

/*
 * Connects through the transport of that index; the values are read during the call. `async` may be null, and only
 * then is `connection` written. ERR_NOT_INITIALIZED while the runtime does not run.
 */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginConnectToGateway(RTS_UI32 driver, RTS_UI32 valueCount,
                                                             const GwParamValue* values, GwConnectionHandle* connection,
                                                             GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndConnectToGateway(GwAsyncResult* async, GwConnectionHandle* connection);

/* Ends a connection. Its waiting open and send requests complete with ERR_FAILED, close and resolve with ERR_OK. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL DisconnectFromGateway(GwConnectionHandle connection);

/* Report every node behind the gateway as it answers. As for all resolves, `callback` and `async` are required. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveAllNodes(GwConnectionHandle connection, void* user,
                                                                       GwNodeInfoCallback callback,
                                                                       GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveAllNodes2(GwConnectionHandle connection, void* user,
                                                                        GwNodeInfoCallback2 callback,
                                                                        GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndIncrementalResolveAllNodes(GwAsyncResult* async);

/* Reports the nodes of that name. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginIncrementalResolveName(const RTS_WCHAR* name, GwConnectionHandle connection,
                                                                   void* user, GwNodeInfoCallback callback,
                                                                   GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndIncrementalResolveName(GwAsyncResult* async);

/* Reports the node at the address of one of the gateway's block drivers. At most 64 bits of it are used. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginResolveBlockDriverAddress(RTS_UI8 driverType, RTS_UI8 driverParameter,
                                                                      RTS_UI8 addressBits, const RTS_UI8* address,
                                                                      GwConnectionHandle connection, void* user,
                                                                      GwNodeInfoCallback2 callback,
                                                                      GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndResolveBlockDriverAddress(GwAsyncResult* async);

/* Reports the node at a node address. MAX_NODEADDR_LEN words are read, whatever the length. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginResolveAddress(RTS_UI32 addressLength, const RTS_UI16* address,
                                                           GwConnectionHandle connection, void* user,
                                                           GwNodeInfoCallback2 callback, GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndResolveAddress(GwAsyncResult* async);

/*
 * Open a channel to a node. Address type 0 is absolute, 1 relative. `async` may be null, and only then are the outputs
 * written: the channel, the granted buffer size, and flags that are non-zero for a big-endian controller.
 */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginOpenChannel2(GwConnectionHandle connection, RTS_UI16 addressType,
                                                         RTS_UI16 relativeReference, RTS_UI16 addressLength,
                                                         const RTS_UI16* address, GwChannelSettings settings,
                                                         RTS_UI32* channel, RTS_UI32* bufferSize, RTS_UI8* flags,
                                                         GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginOpenChannel(GwConnectionHandle connection, const RTS_UI16* address,
                                                        RTS_UI16 addressLength, GwChannelSettings settings,
                                                        RTS_UI32* channel, RTS_UI32* bufferSize, RTS_UI8* flags,
                                                        GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndOpenChannel(GwAsyncResult* async, RTS_UI32* channel, RTS_UI32* bufferSize,
                                                      RTS_UI8* flags);

/* Closes a channel. `async` may be null. */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginCloseChannel(GwConnectionHandle connection, RTS_UI32 channel,
                                                         GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndCloseChannel(GwAsyncResult* async);

/*
 * Sends a message on a channel. `data` must stay valid until the request is sent or complete. `async` may be null, and
 * only then is `reply` used. `reply` is required; when it is too small, it gets the size needed and the result is
 * ERR_BUFFER_SIZE, after which EndSendRequest can be called again.
 */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL BeginSendRequest(GwConnectionHandle connection, RTS_UI32 channel,
                                                        const void* data, RTS_UI32 size, GwReplyData* reply,
                                                        GwAsyncResult* async);
QUORVIN_API RTS_RESULT QUORVIN_STDCALL EndSendRequest(GwAsyncResult* async, GwReplyData* reply);

/*
 * How far a request has come. `done` and `total` are shifted right by `shift`; a total of 0xFFFFFFFF is unknown.
 * An unknown request gives ERR_PARAMETER, with status 0 and an unknown total.
 */
QUORVIN_API RTS_RESULT QUORVIN_STDCALL GetRequestStatus(GwAsyncResult* async, GwRequestStatus* status, RTS_UI8* shift,
                                                        RTS_UI32* done, RTS_UI32* total);

QUORVIN_END_C

#endif
