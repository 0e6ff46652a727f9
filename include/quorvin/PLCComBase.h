/* The device object: the interface through which a connection talks to one PLC, whatever the way of reaching it. */
#ifndef QUORVIN_PLC_COM_BASE_H
#define QUORVIN_PLC_COM_BASE_H

#include "quorvin/DirInfo.h"
#include "quorvin/PlcInfo.h"
#include "quorvin/Symbols.h"

class Hash;
struct NodeInfoRecord;
struct PlcConfig;
struct PlcDeviceDesc;

/* Result of a device operation. Every value but PLCCOM_OK and PLCCOM_NOT_SUPPORTED makes the connection reconnect. */
typedef RTS_I32 PlcComResult;

constexpr PlcComResult PLCCOM_OK = 0;
constexpr PlcComResult PLCCOM_FAILED = -1;
constexpr PlcComResult PLCCOM_NOT_SUPPORTED = -2;
constexpr PlcComResult PLCCOM_EXCEPTION = -3;
constexpr PlcComResult PLCCOM_LOAD_FATAL = -102; /* loading the symbols failed; counts like COMM_FATAL */
constexpr PlcComResult PLCCOM_SCAN_BUSY = -203;
constexpr PlcComResult COMM_FATAL = -301; /* the channel has to be closed */
constexpr PlcComResult PLCCOM_FILE_OPEN_FAILED = -401;
constexpr PlcComResult PLCCOM_BUFFER_TOO_SMALL = -402;
constexpr PlcComResult PLCCOM_NO_SYMBOLS = -503;
constexpr PlcComResult PLCCOM_PROJECT_CHANGED = -513;
constexpr PlcComResult PLCCOM_NO_PROGRAM = -515; /* also: the application login was refused */
constexpr PlcComResult PLCCOM_GATEWAY_SHUTDOWN = -516;
constexpr PlcComResult PLCCOM_INVALID_PARAMETER = -517;
constexpr PlcComResult PLCCOM_NO_MEMORY = -518;
constexpr PlcComResult PLCCOM_GATEWAY_ERROR = -519;
constexpr PlcComResult PLCCOM_ECHO_FAILED = -521;   /* also: the application list was refused */
constexpr PlcComResult PLCCOM_SCAN_COMPLETE = -522; /* in the last record of a scan that ended normally */
constexpr PlcComResult PLCCOM_SYMBOL_NOT_FOUND = -523;
constexpr PlcComResult PLCCOM_RETAIN_SIZE_MISMATCH = -524;
constexpr PlcComResult PLCCOM_APP_LOGIN_FAILED = -525;
constexpr PlcComResult PLCCOM_DUPLICATE_PLC_NAME = -526;
constexpr PlcComResult PLCCOM_BAD_REPLY = -527;

/* Results of GetInitStatus. A connection uses only a device that answers PLCCOMSTATUS_OK. */
constexpr RTS_UI32 PLCCOMSTATUS_OK = 0;
constexpr RTS_UI32 PLCCOMSTATUS_NOT_INITIALIZED = 1;
constexpr RTS_UI32 PLCCOMSTATUS_NO_DLL_FOUND = 2;
constexpr RTS_UI32 PLCCOMSTATUS_NOT_SUPPORTED = 3;

constexpr RTS_UI32 PLCCOM_NO_CHANNEL = 0xFFFFFFFF;

/* Bits of the per-variable flags of SendVarList and GetChangedValues. */
constexpr RTS_UI32 PLCCOM_VAR_WRITTEN = 1; /* by this client, since the last read */
constexpr RTS_UI32 PLCCOM_VAR_CHANGED = 2; /* as the last read reported */

/* A variable list of a device; null is none. */
typedef void* PlcVarListHandle;

/* Called on one of the library's threads for each node that a scan finds, and once at its end. */
typedef void(QUORVIN_CDECL* PlcNodeFoundFunction)(void* pContext, NodeInfoRecord* pNode);

/* windows.h makes this name a macro. A host that overrides or calls the operation has to #undef it as well. */
#pragma push_macro("CreateDirectory")
#undef CreateDirectory

/*
 * Not thread-safe: a connection calls its device only under its online-access lock.
 *
 * Symbols, values and information records that a device hands out stay its own, and last until the call that refills
 * or deletes them. Only the reply of SendService and the listing of ReadDirectory pass to the caller.
 *
 * An operation with plResult returns whether the exchange worked, and stores there what the PLC made of the request.
 *
 * The status, file, retain and project services default to the telegrams of older PLCs, sent through SendService.
 * Other operations that are not pure answer PLCCOM_NOT_SUPPORTED unless their comment says otherwise.
 */
class QUORVIN_API CPLCComBase
{
public:
    /* Copies what it needs from the records, either of which may be null. The logger stays the caller's. */
    CPLCComBase(const PlcConfig* pConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile);

    /* A copy shares all texts and tables with the original, so only one of the two may be destroyed. */
    CPLCComBase(const CPLCComBase& other);
    CPLCComBase& operator=(const CPLCComBase& other);

    /* The order of the virtual operations is part of the binary interface. */
    virtual ~CPLCComBase();

    virtual RTS_UI32 GetInitStatus();
    virtual PlcComResult ScanNetwork(void* pContext, PlcNodeFoundFunction pfnNodeFound);
    virtual PlcComResult SetConfigInteractive(PlcConfig* pConfig, PlcDeviceDesc* pDeviceDesc);

    /* Both store their arguments and return the first. */
    virtual RTS_HANDLE SetLogFile(RTS_HANDLE hLogFile);
    virtual RTS_I32 SetLogging(RTS_I32 bLogToFile, RTS_UI32 ulLogFilter);

    /* Logs a printf-style line behind the PLC name if the filter lets it pass. "%ld" takes 32 bits. Returns 0. */
    virtual PlcComResult Log(RTS_UI32 ulFilter, RTS_UI32 ulErrorId, const char* pszFormat, ...);

    /* The session. The three operations that are not pure do nothing and succeed. */
    virtual PlcComResult Open() = 0;
    virtual PlcComResult Close() = 0;
    virtual PlcComResult Login() = 0;
    virtual PlcComResult Logout() = 0;
    virtual PlcComResult CheckConnectResult();
    virtual PlcComResult SetProjectName(const char* pszProjectName);
    virtual PlcComResult CheckProjectIds() = 0;
    virtual PlcComResult CheckConnection();

    /* The id last read from the PLC. */
    virtual RTS_UI32 GetProjectId();
    virtual PlcComResult GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen) = 0;

    /* Leaves the output alone when the PLC names no status. */
    virtual PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus);
    /* Takes PLC_STATUS_RUN or PLC_STATUS_STOP. */
    virtual PlcComResult SetPlcStatus(RTS_UI32 ulPlcStatus);
    virtual PlcComResult ResetPlc(RTS_UI32 ulResetCommand);

    virtual PlcComResult GetApplicationList(char*** pppszApplications, RTS_UI32* pulNumOfApplications);
    virtual PlcComResult GetApplicationStatus(RTS_UI32* pAppStatus, const char* pszApplication);
    virtual PlcComResult SetApplicationStatus(RTS_UI32 AppStatus, const char* pszApplication);
    virtual PlcComResult ResetApplication(RTS_UI32 ResetCommand, const char* pszApplication);

    virtual PlcComResult LoadSymbols() = 0;
    /* Loads the symbols without the PLC; PLCCOM_FAILED by default. */
    virtual PlcComResult LoadSymbolsOffline();
    /* Variable lists have to be deleted first. */
    virtual PlcComResult DeleteSymbols() = 0;
    virtual PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) = 0;
    /* Writes the IEC direct address, such as %MW5, cut to lLen bytes; an empty text for a symbol that has none. */
    virtual PlcComResult GetSymbolAddress(RTS_UI32 ulSymbolIndex, char* pszMappedAddr, RTS_I32 lLen);
    virtual PlcComResult GetSymbol(const char* pszSymbol, PlcSymbolDesc* pSymbolDesc);
    /* Lists the members or elements of a symbol; the list lasts until ReleaseExpandedSymbols. */
    virtual PlcComResult ExpandSymbol(const char* pszSymbol, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols);
    virtual PlcComResult ReleaseExpandedSymbols(PlcSymbolDesc* pSymbolList);

    /* Returns null on failure. */
    virtual PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                           RTS_I32 bCheckDataChange) = 0;
    virtual PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) = 0;
    /* The reason of the last failure; 0 by default. */
    virtual PlcComResult GetLastError();
    /* Both hand back the list's value array, which may have moved. Indices are ascending. */
    virtual PlcComResult AddVarsToVarList(PlcVarListHandle hVarList, const char* const* ppszSymbols,
                                          RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues);
    virtual PlcComResult RemoveVarsFromVarList(PlcVarListHandle hVarList, const RTS_UI32* pulIndexList,
                                               RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues);
    /* Fills pulSizes[ulFirst] to pulSizes[ulFirst + ulCount - 1]. */
    virtual PlcComResult GetValueSizes(PlcVarListHandle hVarList, RTS_UI32* pulSizes, RTS_UI32 ulCount,
                                       RTS_UI32 ulFirst);
    /*
     * Starts a read. It is either over at once, with *pulComplete set, or hEvent is signalled when the reply is in.
     * The device holds hValueSemaphore while it stores values.
     */
    virtual PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                                     RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) = 0;
    /* Reads the list and waits for its values. */
    virtual PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) = 0;
    /* Both give the values of the last read. */
    virtual PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) = 0;
    virtual PlcComResult GetChangedValues(PlcVarListHandle hVarList, RTS_UI32* pulVarFlags, PlcVarValue*** pppValues,
                                          RTS_UI32* pulNumOfValues, RTS_UI32** ppulChangedIndices,
                                          RTS_UI32* pulNumOfChanged);
    /* Takes one value for each entry of the list. */
    virtual PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) = 0;
    /* The sizes may be null. */
    virtual PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes) = 0;

    /*
     * Sends a raw telegram. When *ppbyRecv is null the device allocates the reply, which the caller frees with
     * `delete[]`. Otherwise *ppbyRecv is the caller's buffer, and *pulRecvSize its capacity on entry.
     */
    virtual PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                     RTS_UI32* pulRecvSize) = 0;

    /* Plain accessors. */
    virtual PlcComResult SetMotorola(RTS_I32 bMotorola);
    virtual PlcComResult SetTimeout(RTS_UI32 ulTimeout);
    virtual RTS_UI32 GetTimeout();
    virtual RTS_UI32 GetNumTries();
    virtual RTS_UI32 GetChannel();

    /* A null second name repeats the first. A transfer that fails midway leaves the target as far as it got. */
    virtual PlcComResult UploadFile(const char* pszPlcFile, const char* pszHostFile, PlcComResult* plResult);
    virtual PlcComResult DownloadFile(const char* pszHostFile, const char* pszPlcFile, PlcComResult* plResult);
    virtual PlcComResult FileRename(const char* pszOldFile, const char* pszNewFile, PlcComResult* plResult);
    virtual PlcComResult FileDelete(const char* pszFile, PlcComResult* plResult);

    /* By default these three store PLCCOM_NOT_SUPPORTED and return 0. */
    virtual PlcComResult CreateDirectory(const char* pszDir, PlcComResult* plResult);
    virtual PlcComResult RenameDirectory(const char* pszOldDir, const char* pszNewDir, PlcComResult* plResult);
    virtual PlcComResult DeleteDirectory(const char* pszDir, PlcComResult* plResult);
    /* The caller frees the listing with `delete`. */
    virtual PlcComResult ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir, PlcComResult* plResult);

    virtual PlcComResult ReloadBootproject(PlcComResult* plResult);
    /* By default these two store PLCCOM_NOT_SUPPORTED and return 0. */
    virtual PlcComResult BootAppRegister(const char* pszApplication, PlcComResult* plResult);
    virtual PlcComResult BootAppReload(const char* pszApplication, PlcComResult* plResult);

    /* pszRetainFile is a buffer of lBufferLen bytes; the name that the PLC used replaces the one in it. */
    virtual PlcComResult RetainSave(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                                    PlcComResult* plResult);
    virtual PlcComResult RetainRestore(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication,
                                       PlcComResult* plResult);

    virtual PlcComResult SendPlcEcho(RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen, PlcComResult* plResult);
    /* Only keeps a place in the table of operations. */
    virtual void Reserved();

    /* Succeeds with a null record when the PLC has none to give. */
    virtual PlcComResult GetProjectInfo(PlcProjectInfo** ppPrjInfo);
    virtual PlcComResult GetAppInfo(const char* pszApplication, PlcProjectInfo** ppPrjInfo, PlcAppInfo** ppAppInfo);
    /* 1 when GetSymbols gives the symbols sorted by name. */
    virtual RTS_I32 IsSymbolListSorted();
    /* 0 by default. */
    virtual RTS_UI32 GetSessionId();
    virtual PlcComResult GetDeviceInfo(DeviceInfoBlock** ppDeviceInfo);

    /* Convert between the byte orders of host and PLC. SwapBytes returns -1 when it had nothing to do. */
    PlcComResult SwapBytes(void* pData, RTS_I32 lSize) const;
    void SwapArray(void* pData, RTS_UI32 ulElementSize, RTS_I32 lCount) const;
    RTS_UI16 SwapWord(RTS_UI16 usValue) const;
    RTS_I16 SwapShort(RTS_I16 sValue) const;
    RTS_UI32 SwapDWord(RTS_UI32 ulValue) const;
    RTS_I32 SwapLong(RTS_I32 lValue) const;

    /* Copy lLen bytes to or from a cursor, advance it and return lLen. The caller answers for the bounds. */
    static RTS_I32 PutBytes(RTS_UI8** ppCursor, const void* pData, RTS_I32 lLen);
    static RTS_I32 GetBytes(void* pDest, const RTS_UI8** ppCursor, RTS_I32 lLen);

    /* 1 when the text, up to its terminator or lLen characters, holds only letters, digits, blanks, "_" and ".". */
    static RTS_I32 IsValidText(const char* pszText, RTS_I32 lLen);

    /* The IEC type id for a type name as the PLC gives it; ulSize is the size of the symbol. */
    RTS_UI32 GetTypeIdByName(const char* pszTypeName, RTS_UI32 ulSize) const;

protected:
    /* Free the held record, which was made with `new`, and its texts, made with `new[]`. */
    void FreeProjectInfo();
    void FreeAppInfo();

    /* The texts are the object's own, made with `new[]`, or null. */
    RTS_UI32 m_ulId;
    char* m_pszProjectName;
    char* m_pszSymbolFilePath;
    char* m_pszDllDirectory;
    RTS_UI32 m_ulChannel;
    RTS_UI32 m_ulTimeout;
    RTS_UI32 m_ulNumTries;
    RTS_UI32 m_ulBufferSize;
    RTS_I32 m_bMotorola;
    RTS_I32 m_bHostMotorola;
    RTS_I32 m_bPreCheckIdentity;
    RTS_UI32 m_ulInitStatus; /* a device's constructor sets PLCCOMSTATUS_OK once it is ready */
    RTS_UI32 m_ulLogFilter;
    RTS_HANDLE m_hLogFile;
    RTS_I32 m_bLogToFile;
    Hash* m_pTypeHash;
    RTS_UI32 m_ulProjectId;
    RTS_UI32 m_ulNumOfSymbols;
    PlcSymbolDesc* m_pSymbols; /* owned by the derived class */
    RTS_I32 m_bSymbolsSorted;
    PlcProjectInfo* m_pPrjInfo;
    PlcAppInfo* m_pAppInfo;
    char* m_pszPlcName;

private:
    void InitMembers();
};

#pragma pop_macro("CreateDirectory")

#endif
