/*
 * The records that configure a PLC connection, and the functions that copy, free and search them.
 *
 * A connection object only reads the records that a host hands in and keeps deep copies of its own.
 *
 * Texts are NUL-terminated; an absent text is null. Whatever a record owns comes from the C++ heap: texts and the
 * parameter array from new[], single records from new. A C++ host that puts texts of its own into a PlcConfig or
 * GatewayConnection allocates them so, or sets the fields to null again before the destructor runs. What the library
 * has copied into a host's record (GetConfig, the Copy functions) is released with the matching Free function, from C
 * as well.
 *
 * Assignment and copy construction are shallow: both records then point to the same texts, and only one of them may
 * free these.
 */
#ifndef QUORVIN_CONFIG_H
#define QUORVIN_CONFIG_H

#include "quorvin/Types.h"

/* How the PLC is reached. */
typedef RTS_UI32 InterfaceType;
enum
{
    IT_INVALID = 0,
    IT_SIMULATION = 1,  /* no PLC: the symbols of an .sdb file */
    IT_ARTI = 2,        /* older generation, directly */
    IT_GATEWAY = 3,     /* older generation, through its gateway */
    IT_DIRECT = 4,      /* soft PLC in this process */
    IT_GATEWAY3 = 5,    /* current generation, through a gateway */
    IT_SIMULATION3 = 6, /* no PLC: the symbols of an XML file */
    IT_ARTI3 = 7        /* current generation, directly */
};

/* Bits of PlcConfig.ulLogFilter. */
enum
{
    QUORVIN_LOG_INFO = 0x1, /* reconnect progress, the configuration */
    QUORVIN_LOG_WARNING = 0x2,
    QUORVIN_LOG_ERROR = 0x4,
    QUORVIN_LOG_EXCEPTION = 0x8,      /* exceptions that the device reports */
    QUORVIN_LOG_TRACE = 0x10,         /* entry and exit of operations, changes of state */
    QUORVIN_LOG_DEVICE = 0x40,        /* traces of the device object */
    QUORVIN_LOG_ONLINE_ACCESS = 0x100 /* taking and releasing of locks */
};

/* As a time in milliseconds: no limit, or never. */
#define QUORVIN_INFINITE 0xFFFFFFFFu

/* Values of PlcParameterDesc.ulType. */
enum
{
    PLC_PARAMETER_INTEGER = 1,
    PLC_PARAMETER_FLOAT = 2,
    PLC_PARAMETER_DOUBLE = 3,
    PLC_PARAMETER_TEXT = 4
};

/* In C++ the records are exported classes; C sees their fields alone. */
#ifdef __cplusplus
/* NOLINTBEGIN(bugprone-macro-parentheses): the argument is a type */
#define QUORVIN_RECORD QUORVIN_API
#define QUORVIN_RECORD_MEMBERS(Record)                                                                                 \
    Record();                                                                                                          \
    Record(const Record&) = default;                                                                                   \
    Record& operator=(const Record& other);                                                                            \
    ~Record();
/* NOLINTEND(bugprone-macro-parentheses) */
#else
#define QUORVIN_RECORD
#define QUORVIN_RECORD_MEMBERS(Record)
#endif

/* Where a gateway listens. The destructor frees the texts. */
typedef struct QUORVIN_RECORD GatewayConnection
{
    char* pszDeviceName; /* the gateway's communication driver, such as "Tcp/Ip" */
    char* pszAddress;
    RTS_UI32 ulPort; /* default 1210 */
    char* pszPassword;

    QUORVIN_RECORD_MEMBERS(GatewayConnection)
} GatewayConnection;

/* How a connection reaches its PLC and behaves. Times are in milliseconds. The destructor frees the texts and gwc. */
typedef struct QUORVIN_RECORD PlcConfig
{
    RTS_UI32 ulId;            /* the PLC's index in the ini file, or any number of the host's */
    char* pszName;            /* begins the connection's log lines and the names of its threads */
    InterfaceType it;         /* default IT_ARTI */
    RTS_I8 bActive;           /* default 1; with 0, Connect refuses */
    RTS_I8 bMotorola;         /* the PLC is big-endian */
    RTS_I8 bLogin;            /* default 1: log in once the channel is open */
    RTS_I8 bLogToFile;        /* write log lines at all */
    RTS_I8 bPreCheckIdentity; /* IT_ARTI: check the PLC's project before every message of a list */
    RTS_UI32 ulTimeout;       /* of one exchange with the PLC; default 10000 */
    RTS_UI32 ulNumTries;      /* of one exchange; default 3 */
    RTS_UI32 ulWaitTime;      /* how long Connect waits for the connection to come up; default 10000 */
    RTS_UI32 ulReconnectTime; /* between reconnect cycles; default 20000; QUORVIN_INFINITE: never reconnect */
    char* pszHwType;
    RTS_UI32 ulHwVersion;
    RTS_UI32 ulBufferSize;  /* of the communication buffer; 0: the device's default */
    char* pszProjectName;   /* the project expected on the PLC, or the symbol file of a simulation */
    char* pszDllDirectory;  /* where external libraries are found */
    GatewayConnection* gwc; /* for IT_GATEWAY and IT_GATEWAY3 */
    RTS_UI32 ulLogFilter;   /* QUORVIN_LOG_ bits; default 0xF */

    QUORVIN_RECORD_MEMBERS(PlcConfig)
} PlcConfig;

/* A parameter is three words on 32-bit Windows, where a double would otherwise be aligned to eight bytes. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 4)
#else
#pragma pack(push, 8)
#endif

typedef union QUORVIN_RECORD PlcParameterValue {
    RTS_UI32 ulValue;
    float fValue;
    double dValue;
    char* pszValue;

#ifdef __cplusplus
    PlcParameterValue() = default;
    PlcParameterValue(const PlcParameterValue&) = default;
    PlcParameterValue& operator=(const PlcParameterValue& other);
#endif
} PlcParameterValue;

/* The value of a device parameter. The destructor frees nothing. */
typedef struct QUORVIN_RECORD PlcParameterDesc
{
    RTS_UI32 ulType; /* a PLC_PARAMETER_ value, which tells the member of `value` */
    PlcParameterValue value;

    QUORVIN_RECORD_MEMBERS(PlcParameterDesc)
} PlcParameterDesc;

#pragma pack(pop)

/* A named device parameter. The destructor frees nothing. */
typedef struct QUORVIN_RECORD PlcParameter
{
    RTS_UI32 ulReserved; /* 0 */
    char* pszName;
    PlcParameterDesc* pValue;

    QUORVIN_RECORD_MEMBERS(PlcParameter)
} PlcParameter;

/* The device through which the PLC is reached, and its parameters. The destructor frees nothing. */
typedef struct QUORVIN_RECORD PlcDeviceDesc
{
    char* pszName; /* such as "Tcp/Ip (Level 2 Route)" */
    char* pszInstance;
    char* pszProject;
    RTS_UI32 ulNumParams;
    PlcParameter* pParameters;

    QUORVIN_RECORD_MEMBERS(PlcDeviceDesc)
} PlcDeviceDesc;

#undef QUORVIN_RECORD
#undef QUORVIN_RECORD_MEMBERS

QUORVIN_BEGIN_C

/* Each frees all that the record owns and sets those pointers to null. The record itself stays; it may be null. */
QUORVIN_API void QUORVIN_CDECL GatewayConnectionFree(GatewayConnection* gwc);
QUORVIN_API void QUORVIN_CDECL PlcConfigFree(PlcConfig* config);
QUORVIN_API void QUORVIN_CDECL PlcParameterDescFree(PlcParameterDesc* desc);
QUORVIN_API void QUORVIN_CDECL PlcParameterFree(PlcParameter* param);
QUORVIN_API void QUORVIN_CDECL PlcDeviceDescFree(PlcDeviceDesc* desc);

/*
 * Each makes dst an independent deep copy of src, frees what dst held before and returns 1. Empty texts become null,
 * except the names and values of parameters. With a null record, or without memory, the result is 0 and dst stays as
 * it was.
 */
QUORVIN_API RTS_I32 QUORVIN_CDECL GatewayConnectionCopy(GatewayConnection* dst, const GatewayConnection* src);
QUORVIN_API RTS_I32 QUORVIN_CDECL PlcConfigCopy(PlcConfig* dst, const PlcConfig* src);
QUORVIN_API RTS_I32 QUORVIN_CDECL PlcParameterDescCopy(PlcParameterDesc* dst, const PlcParameterDesc* src);
QUORVIN_API RTS_I32 QUORVIN_CDECL PlcParameterCopy(PlcParameter* dst, const PlcParameter* src);
QUORVIN_API RTS_I32 QUORVIN_CDECL PlcDeviceDescCopy(PlcDeviceDesc* dst, const PlcDeviceDesc* src);

/* Removes and frees every parameter of that name. Here and below, letter case counts. */
QUORVIN_API void QUORVIN_CDECL ParamListRemove(const char* pszName, PlcDeviceDesc* desc);

/*
 * The first parameter of that name as a number, or lDefault when there is none or it is neither an integer nor a text.
 * A text is decimal unless it begins with "16#", "8#" or "2#".
 */
QUORVIN_API RTS_I32 QUORVIN_CDECL ParamListGetInt(const char* pszName, RTS_I32 lDefault, const PlcDeviceDesc* desc);

/*
 * Copies the first text or integer parameter of that name into the buffer, cut to fit, and returns 1; without one it
 * copies pszDefault and returns 0. With a null name, buffer or description it returns 0 and copies nothing.
 */
QUORVIN_API RTS_I32 QUORVIN_CDECL ParamListGetString(const char* pszName, const char* pszDefault, char* pszBuffer,
                                                     RTS_UI32 ulLen, const PlcDeviceDesc* desc);

QUORVIN_END_C

#endif
