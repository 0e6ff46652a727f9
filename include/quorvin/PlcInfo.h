/*
 * What a PLC tells about itself. The connection owns these records and their texts; each lasts until the next request
 * for it, a reconnect or a disconnect. A text that the PLC did not send is null.
 */
#ifndef QUORVIN_PLC_INFO_H
#define QUORVIN_PLC_INFO_H

#include "quorvin/Types.h"

enum
{
    PLC_INFO_TEXT_COUNT = 5
};

/* The PLC gives the numbers and texts their meaning; the library hands them on in order. */
typedef struct PlcProjectInfo
{
    RTS_UI32 ulNumbers[2];
    char* pszTexts[PLC_INFO_TEXT_COUNT];
} PlcProjectInfo;

typedef struct PlcAppInfo
{
    RTS_UI32 ulNumber;
    char* pszTexts[PLC_INFO_TEXT_COUNT];
} PlcAppInfo;

/* The identity of a current-generation PLC, as of the login. */
typedef struct DeviceInfoBlock
{
    const char* NodeAddress;
    const RTS_WCHAR* pwszNodeName;
    const RTS_WCHAR* TargetName;
    const RTS_WCHAR* VendorName;
    const char* TargetVersion;
    RTS_UI32 TargetId;
    RTS_UI32 TargetType;
    RTS_UI32 CommBufferSize;
    RTS_UI32 DeviceSessionId;
    RTS_UI32 ByteOrder; /* 0 little-endian, otherwise big-endian */
} DeviceInfoBlock;

/* What SetPlcStatus asks for, and GetPlcStatus reports besides the other states of a PLC. */
enum
{
    PLC_STATUS_RUN = 0,
    PLC_STATUS_STOP = 1,
    PLC_STATUS_UNKNOWN = 0xFF /* only reported; also when the applications differ */
};

#endif
