/* The data-collection agent: it polls symbols and %M memory of many PLCs in the background, and the host reads the
 * latest values at any time. Declare connections and sectors while polling is stopped, then start it.
 *
 * Any thread may call any function. Texts and data are copied, and stay the caller's. Unless a function says otherwise,
 * callbacks run on the agent's threads with none of its locks held: they may read and write values, and they hold up
 * the polling for as long as they take. They must not throw. Stop polling before unloading the library. */
#ifndef QUORVIN_AGENT_H
#define QUORVIN_AGENT_H

#include "quorvin/Export.h"
#include "quorvin/Types.h"

typedef RTS_I32 TlxResult;
enum
{
    TLX_OK = 0,

    TLX_NO_CONNECTION = 1001, /* also: it has no client or socket yet; the local memory is not available */
    TLX_INVALID_ARGUMENT = 1002,
    TLX_POLLING_RUNS = 1003,
    TLX_POLLING_STOPPED = 1004,
    TLX_OUT_OF_MEMORY = 1005,
    TLX_DUPLICATE_NAME = 1006,
    TLX_NOT_FOUND = 1007, /* no such sector or symbol */
    TLX_PRIORITY_REFUSED = 1008,
    TLX_THREAD_FAILED = 1009,
    TLX_REQUEST_TOO_LONG = 1010, /* for one Modbus frame */

    /* Symbols. The first seven tell the state of the connection's PLC client. */
    TLX_PLC_CONNECTED = 2001,
    TLX_PLC_NOT_CONNECTED = 2002,
    TLX_PLC_NO_SYMBOLS = 2003,
    TLX_PLC_SYMBOLS_LOADED = 2004,
    TLX_PLC_DISCONNECTED = 2005,
    TLX_PLC_CONFIG_INVALID = 2006,
    TLX_PLC_SYMBOLS_OFFLINE = 2007,
    TLX_LIST_FAILED = 2008, /* the cyclic list could not be defined or read */
    TLX_VALUE_ERROR = 2009, /* a read's buffer is too small; the PLC refused a write */
    TLX_NO_VALUE = 2010,
    TLX_PLC_OTHER_STATE = 2099,

    /* Modbus. */
    TLX_MODBUS_CONNECTED = 3001,
    TLX_SOCKETS_START_FAILED = 3002,
    TLX_SOCKETS_STOP_FAILED = 3003,
    TLX_MODBUS_NO_SOCKET = 3004,
    TLX_MODBUS_CONNECT_TIMEOUT = 3005,
    TLX_MODBUS_CONNECT_FAILED = 3006,
    TLX_MODBUS_SEND_FAILED = 3007,
    TLX_MODBUS_NO_RESPONSE = 3008, /* a write may or may not have been carried out */
    TLX_MODBUS_NOT_CONNECTED = 3009,
    TLX_MODBUS_WRITE_PENDING = 3010,
    TLX_MODBUS_EXCEPTION = 3900, /* plus the exception code that the PLC answered with */
    TLX_MODBUS_INVALID_RESPONSE = 3999
};

#define TLX_NAME_SIZE 64

/* How a callback sees its connection or sector. The address stays the same until that is deleted. */
typedef struct TlxRecord
{
    char name[TLX_NAME_SIZE];
} TlxRecord;

typedef void(QUORVIN_CDECL* TlxConnectionCallback)(TlxResult code, const TlxRecord* connection, void* user);

/* `count` is the element count of a memory sector, or the number of values read for the whole connection. */
typedef void(QUORVIN_CDECL* TlxSectorCallback)(TlxResult code, const TlxRecord* sector, RTS_UI32 count, void* user);

typedef void(QUORVIN_CDECL* TlxWriteCallback)(TlxResult code, void* user);

QUORVIN_BEGIN_C

/* Starts the socket library and opens the memory of a runtime on this computer, if there is one. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_Initialize(void);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_Terminate(void);
QUORVIN_API RTS_I32 QUORVIN_CDECL TLX_GetVersion(void);

QUORVIN_API TlxResult QUORVIN_CDECL TLX_StartDataPolling(void);

/* Closes all connections and waits for the agent's threads; the configuration stays. TLX_POLLING_RUNS when called on
 * one of those threads. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_StopDataPolling(void);

/* Gives both polling threads a Windows thread priority. Linux has no use for it. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_SetTLXPriority(RTS_I32 priority);

/* Deletes all connections with their sectors. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReleaseTLXResource(void);

/* Prints the configuration to standard output. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ShowConnection(void);

/* Declares a PLC. User, password and callbacks may be null; the three times are in milliseconds and at least 1.
 * The polling interval lies between two Modbus reads, and between two rounds of symbol callbacks. The connect interval
 * lies between two attempts to connect, and limits each. `onConnection` learns how attempts end, and `onDisconnected`
 * gets TLX_OK when the Modbus connection or the PLC client has been closed. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_NewDataConnect(const char* name, const char* ipAddress, const char* userName,
                                                       const char* password, RTS_UI32 pollingInterval,
                                                       RTS_UI32 connectInterval, RTS_UI32 responseTimeout,
                                                       TlxConnectionCallback onConnection,
                                                       TlxConnectionCallback onDisconnected, void* user);

/* The symbols of all sectors of a connection are read as one list: one that the PLC lacks keeps all from being read.
 * Their names are case-sensitive, and stay in that list when their sector is deleted. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_NewSymdataSector(const char* connection, const char* sector,
                                                         TlxSectorCallback callback);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_AddSymbolToSector(const char* connection, const char* sector,
                                                          const char* symbol);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_DelSymdataSector(const char* connection, const char* sector);

/* An address is "%MD", "%MW" or "%MB" and the index of an element of 4, 2 or 1 bytes within the first 2 MB. A sector
 * or a write holds at most 254 bytes, or 253 for %MB. Without a memory sector there is no Modbus connection. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_NewMemdataSector(const char* connection, const char* sector,
                                                         const char* address, RTS_I32 count,
                                                         TlxSectorCallback callback);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_DelMemdataSector(const char* connection, const char* sector);

/* Copies the latest value. `size` brings the buffer's size and gets the value's; after a failure it is 0, or with
 * TLX_VALUE_ERROR the size that is needed. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReadSymbolValue(const char* connection, const char* symbol, void* buffer,
                                                        RTS_I32* size);

/* Writes any symbol of the PLC and waits for its answer. If the PLC client was running, the callback gets the result
 * too, on the caller's thread. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_WriteSymbolValue(const char* connection, const char* symbol, const void* value,
                                                         TlxWriteCallback callback);

/* Copies what the sectors' last good responses brought; memory that none of them has brought reads as zeros. `size`
 * brings the buffer's size and gets the number of bytes copied, 0 after a failure. TLX_MODBUS_NOT_CONNECTED from the
 * moment the connection fails until the PLC has answered every memory sector of it again, so that TLX_OK never comes
 * with bytes of a good response older than the response time-out and one round over the sectors. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReadSingleMemoryValue(const char* connection, const char* address, void* buffer,
                                                              RTS_I32* size);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReadMultipleMemoryValue(const char* connection, const char* address,
                                                                RTS_I32 count, void* buffer, RTS_I32* size);

/* Queues a write, one at a time for each connection. TLX_OK only means that it was accepted: the outcome goes to the
 * callback, exactly once. `size` brings the size of the data. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_WriteSingleMemoryValue(const char* connection, const char* address,
                                                               const void* data, const RTS_I32* size,
                                                               TlxWriteCallback callback);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_WriteMultipleMemoryValue(const char* connection, const char* address,
                                                                 RTS_I32 count, const void* data, const RTS_I32* size,
                                                                 TlxWriteCallback callback);

/* The same for the runtime on this computer, directly in its memory and whether polling runs or not. */
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReadSingleMemoryValue_Local(const char* address, void* buffer, RTS_I32* size);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_ReadMultipleMemoryValue_Local(const char* address, RTS_I32 count, void* buffer,
                                                                      RTS_I32* size);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_WriteSingleMemoryValue_Local(const char* address, const void* data,
                                                                     const RTS_I32* size);
QUORVIN_API TlxResult QUORVIN_CDECL TLX_WriteMultipleMemoryValue_Local(const char* address, RTS_I32 count,
                                                                       const void* data, const RTS_I32* size);

QUORVIN_END_C

#endif
