/*
 * ARTI: the service interface to controllers of the older generation.
 *
 * These functions work while the runtime runs, that is, while a connection object exists. Any thread may call them,
 * but a channel is for one request at a time, and must not be closed while another thread works on it.
 *
 * A service has two halves. The request function queues a copy of the request and, with ARTI_SYNCHRONOUS, waits for the
 * answer. The result function evaluates that answer and removes it; until there is one it gives ARTI_ERR_NO_REPLY. When
 * the link has failed, it gives the link's code instead, and the channel has to be closed and opened again.
 *
 * Unless noted, the result is ARTI_OK or a negative code, and an unknown channel gives ARTI_ERR_CHANNEL.
 */
#ifndef QUORVIN_ARTI_H
#define QUORVIN_ARTI_H

#include "quorvin/Types.h"

QUORVIN_BEGIN_C

typedef RTS_I32 ARTIResult;
enum
{
    ARTI_OK = 0,
    ARTI_ERR_FAILED = -1,            /* a bad argument, a service that the PLC refused, or no answer in time */
    ARTI_ERR_NO_DRIVER = -101,       /* no driver could be made for the address */
    ARTI_ERR_CHANNEL = -102,         /* no such channel */
    ARTI_ERR_WRONG_KIND = -104,      /* what waits is of another kind than the call expects; it stays */
    ARTI_ERR_NO_REPLY = -105,        /* nothing waits for this channel yet */
    ARTI_ERR_REPLY_SIZE = -106,      /* the reply is too short for its fields, or too long for the buffer */
    ARTI_ERR_FILE_NOT_FOUND = -107,  /* on the PLC */
    ARTI_ERR_SEND_QUEUE_FULL = -201, /* 100 requests wait for the driver */
    ARTI_ERR_REPLY_QUEUE_FULL = -202,
    ARTI_ERR_BUSY = -203,      /* a synchronous request while the driver has others to do */
    ARTI_ERR_COMMFATAL = -301, /* the link has failed */
    ARTI_ERR_MEMORYFATAL = -302,
    ARTI_ERR_FILE = -401,         /* the PLC's file error, or a local file that is empty or cannot be opened */
    ARTI_ERR_REQUEST_SIZE = -402, /* a file block and its name exceed 1024 bytes */
    ARTI_ERR_TRANSFER_STOPPED = -403
};

/* Not negative; the numbers of closed channels are used again. */
typedef RTS_I32 ARTIChannel;

typedef RTS_UI32 ARTICallFlags;
enum
{
    ARTI_SYNCHRONOUS = 0x1, /* wait for the answer, at most 100 ms longer than the time-out */
    ARTI_MOTOROLA = 0x10000 /* the PLC is big-endian */
};

/* What ARTIGetState says of a channel. */
enum
{
    ARTI_STATE_IDLE = 0,
    ARTI_STATE_PENDING = 1, /* a request is queued or under way */
    ARTI_STATE_REPLY = 2,
    ARTI_STATE_ERROR = 3,
    ARTI_STATE_NOTIFICATION = 4 /* the progress of an asynchronous request of several blocks; it precedes the reply */
};

/* What ARTIGetTransferState says of a download. */
enum
{
    ARTI_TRANSFER_NONE = 0,
    ARTI_TRANSFER_ACTIVE = 1, /* also after a failure, until ARTIStopTransfer or the next download */
    ARTI_TRANSFER_COMPLETE = 2,
    ARTI_TRANSFER_INCOMPLETE = 3
};

/* An error, or a notification: code 0 and the bytes sent so far. */
typedef struct ARTIStatusRecord
{
    RTS_I32 lCode;
    RTS_I32 lAdditional;
} ARTIStatusRecord;

/* The links, each with the descriptor that holds its address. */
typedef RTS_UI32 ARTIDriverType;
enum
{
    ARTI_DRIVER_TCPIP_L2_ROUTE = 1, /* ARTITcpIpRouteDesc */
    ARTI_DRIVER_TCPIP_L4 = 2,       /* ARTITcpIpDesc */
    ARTI_DRIVER_TCPIP_L2 = 3,       /* ARTITcpIpDesc */
    ARTI_DRIVER_RS232 = 4,          /* ARTIRs232Desc */
    ARTI_DRIVER_BY_NAME = 5         /* ARTIParamList */
};

typedef struct ARTITcpIpDesc
{
    const char* pszAddress; /* a dotted address or a host name */
    RTS_UI16 usPort;
    RTS_UI16 usPing; /* not 0: give up when the host does not answer a ping */
} ARTITcpIpDesc;

typedef struct ARTITcpIpRouteDesc
{
    RTS_UI32 ulRoute;
    RTS_UI32 ulTargetId;
    ARTITcpIpDesc tcpIp;
} ARTITcpIpRouteDesc;

typedef struct ARTIRs232Desc
{
    RTS_UI32 ulPortIndex; /* 0 is COM1 */
    RTS_UI32 ulBaudIndex; /* 0 to 5: 4800, 9600, 19200, 38400, 57600, 115200 */
    RTS_UI32 ulParity;    /* 0 none, 1 odd, 2 even */
    RTS_UI32 ulStopBits;  /* 0 one, 1 two */
} ARTIRs232Desc;

enum
{
    ARTI_PARAM_NUMBER = 1,
    ARTI_PARAM_TEXT = 4 /* also serves for a number: decimal, or with "16#", "8#" or "2#" in front */
};

typedef struct ARTIParamValue
{
    RTS_UI32 ulType;
    union {
        const char* pszText;
        RTS_UI32 ulNumber;
    } value;
    RTS_UI32 ulReserved;
} ARTIParamValue;

typedef struct ARTIParam
{
    RTS_UI32 ulReserved;
    const char* pszName;
    const ARTIParamValue* pValue;
} ARTIParam;

typedef struct ARTIParamList
{
    const char* pszDriverName; /* "Tcp/Ip (Level 2 ABB)", "Tcp/Ip (Level 2 ABB AC)" or "ABB RS232 AC" */
    RTS_UI32 ulCount;
    const ARTIParam* pParams;
} ARTIParamList;

/* One part of the version in each byte, the first in the most significant. */
QUORVIN_API RTS_I32 ARTIGetVersion(void);
QUORVIN_API const char* ARTIGetVersionString(void);

/* Reverses the bytes of the field when bMotorola is not 0. A null field is left alone. */
QUORVIN_API ARTIResult ARTISwap(RTS_UI8 bMotorola, void* pField, RTS_I32 lSize);

/* Memory that the library may replace or free. Deleting makes the pointer null. */
QUORVIN_API ARTIResult ARTIGetBuffer(void** ppBuffer, RTS_I32 lSize);
QUORVIN_API ARTIResult ARTIDeleteBuffer(void** ppBuffer);

/* Channels */

/*
 * Connects, or shares the driver of an open channel with the same address. Gives the channel, ARTI_ERR_NO_DRIVER or
 * ARTI_ERR_FAILED. The descriptor is not needed afterwards. ulBufferSize 0 takes the driver's default. The logger may
 * be RTS_INVALID_HANDLE; ARTIOpenChannel uses the standard logger.
 */
QUORVIN_API ARTIChannel ARTIOpenChannelLogged(ARTIDriverType type, const void* pDescriptor, RTS_UI32 ulReserved,
                                              RTS_UI32 ulBufferSize, RTS_HANDLE hLogger);
QUORVIN_API ARTIChannel ARTIOpenChannel(ARTIDriverType type, const void* pDescriptor, RTS_UI32 ulReserved,
                                        RTS_UI32 ulBufferSize);

/* Ends the channel's download and drops its requests and replies. ARTI_ERR_FAILED for a number that is not open. */
QUORVIN_API ARTIResult ARTICloseChannel(ARTIChannel channel);

/* A value that the caller keeps with the channel; this interface never sets it by itself. */
QUORVIN_API ARTIResult ARTIGetLastError(ARTIChannel channel, RTS_UI32* pulError);
QUORVIN_API ARTIResult ARTISetLastError(ARTIChannel channel, RTS_I32 lError);

/* With type 1 and a version below 1200, files are read from the PLC's drive "ide0:". One output may be null. */
QUORVIN_API ARTIResult ARTISetHWDesc(ARTIChannel channel, RTS_UI16 usType, RTS_UI16 usVersion);
QUORVIN_API ARTIResult ARTIGetHWDesc(ARTIChannel channel, RTS_UI16* pusType, RTS_UI16* pusVersion);

/* Drivers: these concern all channels that share the channel's driver. */

/* Gives the maximum message size. */
QUORVIN_API RTS_I32 ARTIGetCommBufferSize(ARTIChannel channel);
QUORVIN_API ARTIResult ARTISetCommBufferSize(ARTIChannel channel, RTS_I32 lSize);
QUORVIN_API ARTIResult ARTISetCommThreadPrio(ARTIChannel channel, RTS_UI32 ulPriority);
QUORVIN_API ARTIResult ARTISetCommTimeout(ARTIChannel channel, RTS_UI32 ulTimeoutMs);
QUORVIN_API ARTIResult ARTIGetCommTimeout(ARTIChannel channel, RTS_UI32* pulTimeoutMs);

/* A re-entrant lock for a series of requests. Downloads hold it; single requests do not ask for it. */
QUORVIN_API ARTIResult ARTIEnterDriverAccess(ARTIChannel channel);
QUORVIN_API ARTIResult ARTILeaveDriverAccess(ARTIChannel channel);

/* Raw requests and replies */

/*
 * The first byte names the service. A synchronous request gives ARTI_OK once a reply or an error waits. After its
 * time-out it may still be carried out, and its answer can be fetched until the channel's next request.
 */
QUORVIN_API ARTIResult ARTISendData(ARTIChannel channel, const void* pData, RTS_I32 lSize, ARTICallFlags flags,
                                    RTS_UI32 ulTimeoutMs);

/* Gives one of ARTI_STATE_*. */
QUORVIN_API RTS_I32 ARTIGetState(ARTIChannel channel);

/* Gives the size of the reply or record that waits. */
QUORVIN_API RTS_I32 ARTIGetReplySize(ARTIChannel channel);

/* Copies as much of the reply as fits, and gives that count. */
QUORVIN_API RTS_I32 ARTIGetMessage(ARTIChannel channel, void* pBuffer, RTS_I32 lSize, RTS_UI8 bRelease);
QUORVIN_API ARTIResult ARTIReleaseMessage(ARTIChannel channel);
QUORVIN_API ARTIResult ARTIGetError(ARTIChannel channel, ARTIStatusRecord* pRecord, RTS_UI8 bRelease);
QUORVIN_API ARTIResult ARTIGetNotification(ARTIChannel channel, ARTIStatusRecord* pRecord, RTS_UI8 bRelease);

/* A result function for any service: copies the reply and gives its size. With ARTI_ERR_REPLY_SIZE the reply stays. */
QUORVIN_API RTS_I32 ARTIGetValues(ARTIChannel channel, void* pBuffer, RTS_I32 lCapacity);

/* Services */

QUORVIN_API ARTIResult ARTILogin(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs);
QUORVIN_API ARTIResult ARTIResultLogin(ARTIChannel channel);

/* Writes the PLC's buffer size, if it names one and the pointer is not null. */
QUORVIN_API ARTIResult ARTIResultLoginEx(ARTIChannel channel, RTS_UI32* pulBufferSize);

QUORVIN_API ARTIResult ARTILogout(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs);
QUORVIN_API ARTIResult ARTIResultLogout(ARTIChannel channel);

QUORVIN_API ARTIResult ARTIGetRTState(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs);

/* The state is 255 on failure. */
QUORVIN_API ARTIResult ARTIResultGetRTState(ARTIChannel channel, RTS_UI8* pbyState);

QUORVIN_API ARTIResult ARTIGetIdentity(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs);

/* The id of the PLC's project, all ones on failure. A name that is missing, implausible or too long comes out empty. */
QUORVIN_API ARTIResult ARTIResultGetIdentity(ARTIChannel channel, RTS_UI32* pulProjectId);
QUORVIN_API ARTIResult ARTIResultGetIdentityEx(ARTIChannel channel, RTS_UI32* pulProjectId, char* pszName,
                                               RTS_I32 lNameSize);

/* Files */

QUORVIN_API ARTIResult ARTIGetRTFileInfo(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                         const char* pszFile);
QUORVIN_API ARTIResult ARTIResultGetRTFileInfo(ARTIChannel channel, RTS_UI32* pulSize);

/* Asks for the first part of a file, or without a name for the next part. */
QUORVIN_API ARTIResult ARTIReadRTFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                      const char* pszFile);

/*
 * Both give 0 for the last part and a positive value when more follow. A part beyond the capacity is cut, unless
 * bAllocate lets the function replace *ppBuffer, which is then null or from ARTIGetBuffer. The length may be null for
 * ARTIResultReadRTFile.
 */
QUORVIN_API RTS_I32 ARTIResultReadRTFile(ARTIChannel channel, void* pBuffer, RTS_UI32* pulLength, RTS_I32 lCapacity);
QUORVIN_API RTS_I32 ARTIResultReadRTFileExt(ARTIChannel channel, void** ppBuffer, RTS_UI32* pulLength,
                                            RTS_I32 lCapacity, RTS_UI8 bAllocate);

/* Writes the first block of a file, or without a name the next. A full block has 762 bytes. */
QUORVIN_API ARTIResult ARTIWriteRTFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                       const void* pData, RTS_I32 lSize, const char* pszFile);
QUORVIN_API ARTIResult ARTIResultWriteRTFile(ARTIChannel channel);

/*
 * Whole downloads, from memory or from a local file. They are always synchronous; the time-out is for each block. They
 * drop the answers that still wait for the channel.
 */
QUORVIN_API ARTIResult ARTIPutFileData(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                       const void* pData, RTS_I32 lSize, const char* pszRemoteFile);
QUORVIN_API ARTIResult ARTIPutFile(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                   const char* pszLocalFile, const char* pszRemoteFile);

/*
 * ARTIPutFile, which runs on a task of its own unless the event is RTS_INVALID_HANDLE. That task sets the event when it
 * is done, so keep the event until then or until the channel is closed. The call itself waits for a
 * download that is under way on the same driver.
 */
QUORVIN_API ARTIResult ARTIPutFileExt(ARTIChannel channel, ARTICallFlags flags, RTS_UI32 ulTimeoutMs,
                                      const char* pszLocalFile, const char* pszRemoteFile, RTS_HANDLE hEvent);

/* The result of the last ARTIPutFileExt; ARTI_OK also while it runs. */
QUORVIN_API ARTIResult ARTIResultPutFileExt(ARTIChannel channel);

/* Gives one of ARTI_TRANSFER_*. The total may be null. */
QUORVIN_API RTS_I32 ARTIGetTransferState(ARTIChannel channel, RTS_UI32* pulPercent, RTS_UI32* pulTotalBytes);

/* Makes a download end after its present block, with ARTI_ERR_TRANSFER_STOPPED. */
QUORVIN_API ARTIResult ARTIStopTransfer(ARTIChannel channel);

QUORVIN_END_C

#endif
