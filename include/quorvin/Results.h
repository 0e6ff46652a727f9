/* The states of a PLC connection and the results of its operations. */
#ifndef QUORVIN_RESULTS_H
#define QUORVIN_RESULTS_H

#include "quorvin/Types.h"

typedef RTS_I32 QuorvinState;
enum
{
    STATE_TERMINATE = -1,                      /* the object is being destroyed */
    STATE_PLC_NOT_CONNECTED = 0,               /* no channel is open */
    STATE_PLC_CONNECTED = 1,                   /* the channel is open and logged in */
    STATE_NO_SYMBOLS = 2,                      /* the symbols could not be loaded, or the project has changed */
    STATE_SYMBOLS_LOADED = 3,                  /* the symbols are loaded but not yet compared with the project */
    STATE_RUNNING = 4,                         /* online and usable */
    STATE_DISCONNECT = 5,                      /* Disconnect is under way or done */
    STATE_CONFIG_INVALID = 6,                  /* the PLC is missing in the ini file */
    STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED = 7 /* no channel, but the symbols were loaded offline */
};

typedef RTS_I32 QuorvinResult;
enum
{
    RESULT_ERROR = -1, /* the device object failed, or there is none */
    RESULT_OK = 0,
    RESULT_FAILED = 1, /* failed, or not in the state that the operation needs */
    RESULT_LOGIN_FAILED = 2,
    RESULT_INVALID_CYCLIST = 3, /* no valid cyclic list */
    RESULT_PLC_NOT_ACTIVE = 4,  /* PlcConfig.bActive is 0 */
    RESULT_NO_SYMBOLS = 5,      /* loading or checking the symbols failed */
    RESULT_NO_DEVICE = 6,       /* no device object could be made for the interface type */
    RESULT_COMM_FATAL = 7,      /* fatal communication error; from Disconnect: a thread was late to end */
    RESULT_INVALID_CONFIG = 8,
    RESULT_INVALID_PARAMETER = 9,
    RESULT_DEVICE_INIT_FAILED = 10,
    RESULT_NOT_SUPPORTED = 11,       /* this kind of device does not offer the service */
    RESULT_EXCEPTION = 12,           /* the device reported an exception */
    RESULT_TIMEOUT = 13,             /* also marks the normal end of a network scan */
    RESULT_RECONNECT_BUSY = 15,      /* an earlier Connect is still trying */
    RESULT_SYMBOLS_OFFLINE = 16,     /* Connect ended in STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED */
    RESULT_NO_DATA = 17,             /* the values or the reply are not there yet */
    RESULT_NOT_FOUND = 20,           /* no such item; the queue of asynchronous requests is full or empty */
    RESULT_RUNTIME_NOT_STARTED = 21, /* the runtime failed to start when the object was made */
    RESULT_SCAN_BUSY = 22,           /* a network scan is running, or none could be started */
    RESULT_NO_LOGFILE = 23,          /* logging is off or has no file; from GetAllItems: the count is unknown */
    RESULT_SERVICE_FAILED = 24,      /* the PLC refused a file, directory, retain or echo service */
    RESULT_SYMBOL_NOT_FOUND = 25,
    RESULT_BUFFER_TOO_SMALL = 26,
    RESULT_NO_PROGRAM = 27,
    RESULT_FILE_OPEN_FAILED = 28,
    RESULT_RETAIN_SIZE_MISMATCH = 29,
    RESULT_APP_LOGIN_FAILED = 30,
    RESULT_DUPLICATE_PLC_NAME = 31, /* several PLCs answer to the node name */
    RESULT_REPLY_ERROR = 32         /* the reply lacks the expected content */
};

#endif
