/*
 * Functions that copy their results into the host's records, whose sizes are the same on every build. Texts are
 * terminated, and cut to fit; 16-bit texts arrive in the system's code page, which on Linux is UTF-8.
 *
 * Every function runs on the calling thread, and several print to the standard output. A null output that would be
 * written gives RESULT_INVALID_PARAMETER, or RESULT_ERROR from those that know no other failure.
 */
#ifndef QUORVIN_CORVANE_H
#define QUORVIN_CORVANE_H

#include "quorvin/Handler.h"

enum
{
    CORVANE_TEXT_SIZE = 80,
    CORVANE_VALUE_SIZE = 256,
    CORVANE_MAX_WRITE_COUNT = 10,
    CORVANE_MAX_SCAN_RESULTS = 32
};

/* A DeviceInfoBlock in 420 bytes. */
typedef struct CorvaneDeviceInfo
{
    char szNodeAddress[CORVANE_TEXT_SIZE];
    char szNodeName[CORVANE_TEXT_SIZE];
    char szTargetName[CORVANE_TEXT_SIZE];
    char szVendorName[CORVANE_TEXT_SIZE];
    char szTargetVersion[CORVANE_TEXT_SIZE];
    RTS_UI32 ulTargetId;
    RTS_UI32 ulTargetType;
    RTS_UI32 ulCommBufferSize;
    RTS_UI32 ulDeviceSessionId;
    RTS_UI32 ulByteOrder; /* 0 little-endian, otherwise big-endian */
} CorvaneDeviceInfo;

/* A PlcProjectInfo in 408 bytes. */
typedef struct CorvaneProjectInfo
{
    RTS_UI32 ulNumbers[2];
    char szTexts[PLC_INFO_TEXT_COUNT][CORVANE_TEXT_SIZE];
} CorvaneProjectInfo;

/* A PlcAppInfo in 404 bytes. */
typedef struct CorvaneAppInfo
{
    RTS_UI32 ulNumber;
    char szTexts[PLC_INFO_TEXT_COUNT][CORVANE_TEXT_SIZE];
} CorvaneAppInfo;

typedef struct CorvaneAppName
{
    char szName[CORVANE_TEXT_SIZE];
} CorvaneAppName;

/* A PlcSymbolDesc in 180 bytes. */
typedef struct CorvaneItem
{
    char szName[CORVANE_TEXT_SIZE];
    RTS_UI32 ulTypeId;
    char szType[CORVANE_TEXT_SIZE];
    RTS_UI16 usArea;
    RTS_UI16 usReserved;
    RTS_UI32 ulOffset;
    RTS_UI32 ulSize;
    char szAccess[3];
    RTS_UI8 byReserved;
} CorvaneItem;

/* A PlcVarValue in 264 bytes. */
typedef struct CorvaneValue
{
    RTS_UI32 ulTimeStamp;
    RTS_UI8 bValid;
    RTS_UI8 byData[CORVANE_VALUE_SIZE]; /* not aligned, so copy it out with memcpy */
    RTS_UI8 byReserved[3];
} CorvaneValue;

/* A NodeInfoRecord in 416 bytes. */
typedef struct CorvaneScanResult
{
    char szNodeAddress[CORVANE_TEXT_SIZE];
    char szParentAddress[CORVANE_TEXT_SIZE];
    char szNodeName[CORVANE_TEXT_SIZE];
    char szDeviceName[CORVANE_TEXT_SIZE];
    char szVendorName[CORVANE_TEXT_SIZE];
    RTS_UI32 ulTargetType;
    RTS_UI32 ulTargetId;
    RTS_UI32 ulTargetVersion;
    RTS_UI16 usChannelCount;
    RTS_UI16 usReserved;
} CorvaneScanResult;

QUORVIN_BEGIN_C

/* ---- What the PLC tells about itself. These return the client's result ---- */

QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetDeviceInfo(RTS_HANDLE hClient, CorvaneDeviceInfo* pDeviceInfo);

/* pNames needs room for all applications: the count is only an output, and 0 on failure. */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetApplicationCount(RTS_HANDLE hClient, RTS_UI32* pulCount);
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetApplicationList(RTS_HANDLE hClient, CorvaneAppName* pNames,
                                                                         RTS_UI32* pulCount);

/* A record for which the PLC sent nothing stays as it is. */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication,
                                                                         CorvaneProjectInfo* pPrjInfo,
                                                                         CorvaneAppInfo* pAppInfo);

/* Fills at most ulMaxCount records, and none on failure. */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetAllItems(RTS_HANDLE hClient, RTS_UI32 ulMaxCount,
                                                                  CorvaneItem* pItems, RTS_UI32* pulCount);

/* ---- Variables. A read needs one size and one record for each, and copies no more than the value has ---- */

/* A size of 0 reads one byte; the rest of byData stays as it is. RESULT_OK or RESULT_ERROR. */
QUORVIN_API QuorvinResult QUORVIN_CDECL
CorvaneHandlerSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols, const RTS_UI32* pulSizes,
                                  RTS_UI32 ulNumOfSymbols, CorvaneValue* pValues, RTS_UI32* pulNumOfValues);

/*
 * Writes up to CORVANE_MAX_WRITE_COUNT variables from consecutive slots of four bytes. Each takes as many bytes as its
 * symbol has, so write larger ones singly. RESULT_OK or RESULT_ERROR.
 */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerSyncWriteVarsToPlc(RTS_HANDLE hClient,
                                                                         const char* const* ppszSymbols,
                                                                         RTS_UI32 ulNumOfSymbols, const void* pSlots);
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerSyncWriteVarToPlc2(RTS_HANDLE hClient, const char* pszSymbol,
                                                                         const void* pValue);

/* Second names of QuorvinCycDefineVarList and QuorvinCycDeleteVarList. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL CorvaneQuorvinCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                    RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate,
                                                                    RTS_HANDLE hUpdateReadyEvent,
                                                                    RTS_HANDLE hDataChangeEvent);
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneQuorvinCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);

/*
 * Takes the list's value lock itself and clears the rest of byData. Returns what QuorvinCycReadVars does, and
 * RESULT_ERROR for a null list.
 */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneQuorvinCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                                  const RTS_UI32* pulSizes, CorvaneValue* pValues,
                                                                  RTS_UI32* pulNumOfValues);

/* ---- Scanning, one scan at a time in the process ---- */

/*
 * Searches for PLCs through the gateway on this machine and waits for the end. RESULT_ERROR when the scan broke off;
 * otherwise the result of its start.
 */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerScanNetwork(void);

/* What the latest scan found; pResults needs room for CORVANE_MAX_SCAN_RESULTS. RESULT_OK or RESULT_ERROR. */
QUORVIN_API QuorvinResult QUORVIN_CDECL CorvaneHandlerGetScanResult(RTS_UI32* pulCount, CorvaneScanResult* pResults);

QUORVIN_END_C

#endif
