/* The connection to one PLC. C++ only, and only for hosts whose compiler is compatible with the library's. */
#ifndef QUORVIN_QUORVIN_H
#define QUORVIN_QUORVIN_H

#include "quorvin/Callback.h"
#include "quorvin/Config.h"
#include "quorvin/Node.h"
#include "quorvin/PLCComBase.h"
#include "quorvin/Results.h"

struct CycVarList;
class TaskContext;

namespace quorvin
{
class AsyncServices;
struct Connection;
class CyclicLists;
class OnlineAccess;
class ReadHandles;
} // namespace quorvin

/* windows.h makes these names macros. Calls work either way; a host that overrides one has to #undef it. */
#pragma push_macro("CreateDirectory")
#pragma push_macro("DeleteFile")
#undef CreateDirectory
#undef DeleteFile

/*
 * Configure it, Connect, then read and write variables and use the PLC's services. The first object in a process starts
 * the runtime, and the last one stops it, so delete them all before the library is unloaded.
 *
 * Any thread may call any operation. The exchanges with the PLC run one at a time, under the online-access lock. Those
 * that need the PLC answer RESULT_FAILED outside STATE_RUNNING. When an exchange fails they answer RESULT_ERROR, the
 * state drops, and the object reconnects by itself unless ulReconnectTime is QUORVIN_INFINITE. A reconnect loads the
 * symbols anew and deletes all cyclic lists.
 *
 * Connect, Disconnect and the destructor wait for the connection's threads and for the online-access lock. So a
 * callback must not wait for a thread that may be in one of them, and a thread should leave the locks that it has
 * entered before it calls them.
 *
 * Times are in milliseconds. The order of the virtual operations is part of the binary interface.
 */
class QUORVIN_API CQuorvin
{
public:
    /* hLogFile is a logger of the runtime, as GetLogFile gives it; RTS_INVALID_HANDLE and null mean none. */
    explicit CQuorvin(RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CQuorvin(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc, RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);

    /*
     * Configured from an ini file, by the PLC's index or name in its section [Server]. The state is
     * STATE_CONFIG_INVALID when it is not listed. If this object starts the runtime, the file is its settings file too.
     */
    CQuorvin(RTS_UI32 ulId, const char* pszIniFile, RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);
    CQuorvin(const char* pszPlcName, const char* pszIniFile, RTS_HANDLE hLogFile = RTS_INVALID_HANDLE);

    /* A copy is only a second name for the original's connection, and is of no use once the original is gone. */
    CQuorvin(const CQuorvin& other);
    CQuorvin& operator=(const CQuorvin& other);

    /* Disconnects, and waits for a network scan to end. Never delete the object from one of its callbacks. */
    virtual ~CQuorvin();

    /* ---- Logging ---- */

    /* Takes QUORVIN_LOG_ bits and returns bLogToFile. Opens "Quorvin.log" if there is a device object but no log. */
    virtual RTS_I32 SetLogging(RTS_I32 bLogToFile, RTS_UI32 ulLogFilter);
    virtual RTS_I32 GetLogging();

    /* For the next log that OpenLogFile creates. The defaults are 1,000,000 bytes and 5 files. */
    virtual QuorvinResult SetLogFileLimits(RTS_UI32 ulMaxFileSize, RTS_UI32 ulMaxFiles);

    /*
     * Logging has to be on. Connections that open the same file name (at most 31 characters, without the directory)
     * share one log, which lasts as long as any of them.
     */
    virtual QuorvinResult OpenLogFile(const char* pszFileName);
    virtual QuorvinResult SetLogFile(RTS_HANDLE hLogFile);
    virtual RTS_HANDLE GetLogFile();

    /* Writes a printf-style line behind the PLC name if the filter lets it pass. "%ld" takes 32 bits. */
    virtual void Log(RTS_UI32 ulFilter, RTS_UI32 ulErrorId, const char* pszFormat, ...);

    /* Writes a line without filter or name. */
    virtual QuorvinResult LogV(RTS_UI32 ulUnused, RTS_UI32 ulClassId, RTS_UI32 ulErrorId, const char* pszFormat, ...);

    /* Returns the library's version, one byte for each part, and writes it as text if a buffer is given. */
    virtual RTS_UI32 GetVersion(char* pszVersion = nullptr, RTS_I32 lLen = 0);

    /*
     * Starts a search for current-generation PLCs through a gateway, or with null on the local networks. The callback
     * gets NOTIFY_SCAN_NODE for each, and last a complete record whose result is RESULT_TIMEOUT at a normal end, else
     * RESULT_ERROR. It runs under a lock that all exchanges of the process need: it may log and ask for the state or
     * the configuration, but must not make, connect or delete a connection, or call anything that needs online access.
     */
    virtual QuorvinResult ScanNetwork(const GatewayConnection* pGatewayConnection, CQuorvinCallback* pPlcFoundCallback);

    /* ---- Configuration; it takes effect with the next Connect ---- */

    /* ReadConfig from the text of an ini file. */
    virtual QuorvinResult SetConfigFromText(const char* pszText, RTS_UI32 ulLen);

    /* Copies the records. One of them may be null, which leaves that part as it is. */
    virtual QuorvinResult SetConfig(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc);

    /*
     * Reads the entry that ulId names. It replaces the configuration, or is merged into it when that has the device
     * parameter "ConfigIsOverloadable". RESULT_ERROR and STATE_CONFIG_INVALID when the file has no such entry.
     */
    virtual QuorvinResult ReadConfig(const char* pszIniFile);

    /* Shows the dialog of the older gateway's library; only for IT_GATEWAY. Closes a channel that is open. */
    virtual QuorvinResult SetConfigInteractive();

    /*
     * An argument that points to null receives the object's own record, which the host may change while it is not
     * connected and never frees. One that points to a record has it overwritten with a deep copy, for PlcConfigFree or
     * PlcDeviceDescFree. Either argument may be null.
     */
    virtual QuorvinResult GetConfig(PlcConfig** ppPlcConfig, PlcDeviceDesc** ppDeviceDesc);

    /* Answers RESULT_ERROR. */
    virtual QuorvinResult ReservedSlot16(RTS_UI32 ulValue);

    /* The time-out of one exchange, in the present device object; RESULT_ERROR and 0 before Connect has made one. */
    virtual QuorvinResult SetTimeout(RTS_UI32 ulTimeout);
    virtual RTS_UI32 GetTimeout();

    /* The configuration's name, which may be null and lasts until the configuration changes, and its id. */
    virtual const char* GetName();
    virtual RTS_UI32 GetId();

    /* ---- The connection ---- */

    /*
     * Opens the channel, logs in and, if asked, loads the symbols.
     *
     * When ulTimeout or ulReconnectTime is QUORVIN_INFINITE, it tries once, on the calling thread. Otherwise a thread
     * tries until it succeeds or Disconnect is called, and Connect waits for it: for its first try, and in all for
     * ulTimeout, or with 0 for ulWaitTime. On failure the result is the last error.
     *
     * In STATE_RUNNING it answers RESULT_OK at once, and where it would start a second such thread,
     * RESULT_RECONNECT_BUSY. Either way the PLC stays the same, whatever the configuration says by now: Disconnect
     * before turning to another.
     *
     * The callback gets NOTIFY_STATE_CHANGED until Disconnect; null keeps the present one. Called from a callback of
     * this object, Connect refuses with RESULT_FAILED.
     */
    virtual QuorvinResult Connect(RTS_UI32 ulTimeout = 0, CQuorvinCallback* pStateChangedCallback = nullptr,
                                  RTS_I32 bLoadSymbols = 1);

    /*
     * Ends the connection as soon as an exchange under way is over, deletes the cyclic lists and the device object, and
     * forgets the state callback, which is not called again. RESULT_ERROR when there was no device object;
     * RESULT_COMM_FATAL when all is done but the reconnect thread outlasted its time-outs.
     *
     * Called from a callback of this object, it only sets STATE_DISCONNECT and answers RESULT_COMM_FATAL. The next
     * Disconnect or Connect, or the destructor, does the rest.
     */
    virtual QuorvinResult Disconnect();

    virtual QuorvinState GetState();

    /* Why the latest try to connect failed; RESULT_OK if it succeeded. */
    virtual QuorvinResult GetLastError();

    /* The callback stays the host's. A call of the previous one may still be under way, until Disconnect returns. */
    virtual QuorvinResult SetStateChangedCallback(CQuorvinCallback* pStateChangedCallback);
    virtual CQuorvinCallback* GetStateChangedCallback();

    /* The number of the reconnect thread's present try, from 1; 0 when it does not run. */
    virtual RTS_UI32 GetReconnectCycle();

    /* The check of the connection every seven seconds. Every reconnect switches it on, and cyclic lists off. */
    virtual QuorvinResult EnableKeepAliveCheck();
    virtual QuorvinResult DisableKeepAliveCheck();

    /* ---- Symbols. Their records and texts stay the connection's and last until a reconnect or Disconnect ---- */

    /* Loads the symbols of a connection that was made without them; this deletes its cyclic lists. */
    virtual QuorvinResult LoadSymbols();

    /*
     * Keep the symbols from being freed, by holding up all other threads that use the PLC. Each Enter that answered
     * RESULT_OK needs one Leave on the same thread.
     */
    virtual QuorvinResult EnterItemAccess();
    virtual void LeaveItemAccess();

    /* These three also work on symbols that were loaded offline. Letter case in names does not count. */
    virtual QuorvinResult GetAllItems(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols);
    virtual QuorvinResult GetItem(const char* pszSymbol, PlcSymbolDesc* pSymbol);
    /* Writes the IEC direct address, such as %MW5, into a buffer of at least five bytes. */
    virtual QuorvinResult GetAddressOfMappedItem(const char* pszSymbol, char* pszMappedAddr, RTS_I32 lLen);

    /* Lists the members or elements of a symbol. Give the list back with ReleaseExpandedItems. */
    virtual QuorvinResult ExpandItem(const char* pszSymbol, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols);
    virtual QuorvinResult ReleaseExpandedItems(PlcSymbolDesc* pSymbolList);

    /* ---- Cyclic lists: variables that a thread keeps reading. An invalid handle gives RESULT_INVALID_CYCLIST ---- */

    /*
     * Returns the list's handle, or null. A rate of 0 means 200. The callbacks run on the list's thread, which holds
     * the online-access lock and the list's value lock. With hUpdateEvent the list is read whenever the host signals
     * it, and at the latest after five times the rate. Callbacks and event stay the host's.
     */
    virtual RTS_HANDLE CycDefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate,
                                        CQuorvinCallback* pUpdateReadyCallback = nullptr,
                                        CQuorvinCallback* pDataChangeCallback = nullptr,
                                        RTS_HANDLE hUpdateEvent = RTS_INVALID_HANDLE);

    /* Defines a valid list anew and returns its handle, or null. */
    virtual RTS_HANDLE CycUpdateVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                        RTS_UI32 ulUpdateRate, CQuorvinCallback* pUpdateReadyCallback = nullptr,
                                        CQuorvinCallback* pDataChangeCallback = nullptr,
                                        RTS_HANDLE hUpdateEvent = RTS_INVALID_HANDLE);

    /*
     * Every handle needs this once, also when a reconnect has made it invalid. With bKeepalive, deleting the last list
     * switches the keep-alive check on again.
     */
    virtual QuorvinResult CycDeleteVarList(RTS_HANDLE hCycVarList, RTS_I32 bKeepalive = 1);

    /* A disabled list is not read. */
    virtual QuorvinResult CycEnableList(RTS_HANDLE hCycVarList);
    virtual QuorvinResult CycDisableList(RTS_HANDLE hCycVarList);

    /* 1 or 0. */
    virtual RTS_I32 CycIsListValid(RTS_HANDLE hCycVarList);

    /*
     * Take and release the list's value lock. Enter returns 1 with the lock held, 0 for an invalid list.
     *
     * The list's thread waits for this lock while it has the online-access lock. So between the two calls, read the
     * values and no more: an operation that uses the PLC or the symbols, or changes a list, can deadlock there unless
     * the caller has the online-access lock already, as a list's callbacks do.
     */
    virtual RTS_I32 CycEnterVarAccess(RTS_HANDLE hCycVarList);
    virtual void CycLeaveVarAccess(RTS_HANDLE hCycVarList);

    /*
     * The latest values, and those that changed in the latest read (only for a list with a data-change callback). The
     * arrays stay the list's: ask for them and use them only while holding its value lock.
     */
    virtual QuorvinResult CycReadVars(RTS_HANDLE hCycVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues);
    virtual QuorvinResult CycGetChangedList(RTS_HANDLE hCycVarList, PlcVarValue*** pppChangedValues,
                                            RTS_UI32** ppulChangedIndices, RTS_UI32* pulNumOfChanged);

    /* The percentage of the update rate that the latest read took. The two Get give 0xFFFFFFFF for an invalid list. */
    virtual RTS_UI32 CycGetOperatingRate(RTS_HANDLE hCycVarList);
    virtual QuorvinResult CycSetUpdateRate(RTS_HANDLE hCycVarList, RTS_UI32 ulUpdateRate);
    virtual RTS_UI32 CycGetUpdateRate(RTS_HANDLE hCycVarList);

    /* The names stay the list's and last until it is changed or deleted. */
    virtual QuorvinResult CycGetSymbolList(RTS_HANDLE hCycVarList, char*** pppCycSymbolList);

    /* The valid lists in the order of their making. A bad index gives null, an unknown handle -1. */
    virtual RTS_UI32 CycGetNumOfLists();
    virtual RTS_HANDLE CycGetListByIndex(RTS_I32 lIndex);
    virtual RTS_I32 CycFindList(RTS_HANDLE hCycVarList);

    /* Append variables, and remove them by strictly ascending indices or by their exact names. */
    virtual QuorvinResult CycAddSymbolsToVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                                 RTS_UI32 ulNumOfSymbolsToAdd);
    virtual QuorvinResult CycRemoveSymbolsFromVarList(RTS_HANDLE hCycVarList, const RTS_UI32* pulRemoveIndexList,
                                                      RTS_UI32 ulNumOfSymbolsToRemove);
    virtual QuorvinResult CycRemoveSymbolsFromVarList(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                                      RTS_UI32 ulNumOfSymbolsToRemove);

    /* ---- Reading and writing once ---- */

    /* Reads again through the handle of a read by names. */
    virtual QuorvinResult SyncReadVarsFromPlc(RTS_HANDLE hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues);

    /* Returns a handle, or null. The values last until it is released or the object is deleted. */
    virtual RTS_HANDLE SyncReadVarsFromPlc(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                           PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues);
    virtual QuorvinResult SyncReadVarsFromPlcReleaseValues(RTS_HANDLE hSyncRead);

    /* Without sizes, each value has the size of its symbol. */
    virtual QuorvinResult SyncWriteVarsToPlc(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                             const RTS_UI8* const* ppbyValues, const RTS_UI32* pulValueSizes = nullptr);

    /* ---- Files and directories of the PLC. RESULT_SERVICE_FAILED when it refuses ---- */

    /* Upload copies from the PLC, download to it. A null second name repeats the first. */
    virtual QuorvinResult UploadFile(const char* pszPlcFile, const char* pszHostFile = nullptr);
    virtual QuorvinResult DownloadFile(const char* pszHostFile, const char* pszPlcFile = nullptr);
    virtual QuorvinResult RenameFile(const char* pszOldFile, const char* pszNewFile);
    virtual QuorvinResult DeleteFile(const char* pszFile);

    /* The caller frees the listing with `delete`. */
    virtual QuorvinResult ReadDirectory(CDirInfo** ppDirInfo, const char* pszBaseDir);
    virtual QuorvinResult CreateDirectory(const char* pszDir);
    virtual QuorvinResult RenameDirectory(const char* pszOldDir, const char* pszNewDir);
    virtual QuorvinResult DeleteDirectory(const char* pszDir);

    /* ---- The PLC and its applications ---- */

    /* What these three hand out stays the connection's and lasts until the next such call, reconnect or Disconnect. */
    virtual QuorvinResult GetApplicationList(char*** pppszApplications, RTS_UI32* pulNumOfApplications);
    virtual QuorvinResult GetApplicationInfo(const char* pszApplication, PlcProjectInfo** ppPrjInfo,
                                             PlcAppInfo** ppAppInfo);
    virtual QuorvinResult GetProjectInfo(PlcProjectInfo** ppPrjInfo);

    /* A status of 255 means that the PLC named none. The reset commands are 0, 1 and 2. */
    virtual QuorvinResult GetPlcStatus(RTS_UI32* pulPlcStatus);
    virtual QuorvinResult SetPlcStatus(RTS_UI32 ulPlcStatus);
    virtual QuorvinResult ResetPlc(RTS_UI32 ulResetCommand);
    virtual QuorvinResult GetApplicationStatus(RTS_UI32* pAppStatus, const char* pszApplication);
    virtual QuorvinResult SetApplicationStatus(RTS_UI32 AppStatus, const char* pszApplication);
    virtual QuorvinResult ResetApplication(RTS_UI32 ResetCommand, const char* pszApplication);

    /* What the PLC runs after a restart: the older generation's project, the current one's applications. */
    virtual QuorvinResult ReloadBootproject();
    virtual QuorvinResult RegisterBootApplication(const char* pszApplication);
    virtual QuorvinResult ReloadBootApplication(const char* pszApplication);

    /* pszRetainFile is a buffer of lBufferLen bytes that names a file on the PLC; it receives the name that was used.
     */
    virtual QuorvinResult SaveRetains(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication = nullptr);
    virtual QuorvinResult RestoreRetains(char* pszRetainFile, RTS_I32 lBufferLen, const char* pszApplication = nullptr);

    /* Tests the link with a request and a reply of the given lengths, and reports the lengths that were used. */
    virtual QuorvinResult SendPlcEcho(RTS_UI32* pulSendDataLen, RTS_UI32* pulReceiveDataLen);

    /* Does nothing. */
    virtual void ReservedSlot85();

    /* The record stays the connection's and lasts until a reconnect or Disconnect. */
    virtual QuorvinResult GetDeviceInfo(DeviceInfoBlock** ppDeviceInfo);

    /* ---- Direct access ---- */

    /* The online-access lock, which its holder may enter again. RESULT_TIMEOUT when the time is up, so always for 0. */
    virtual QuorvinResult EnterOnlineAccess(RTS_UI32 ulTimeout = QUORVIN_INFINITE);
    virtual QuorvinResult LeaveOnlineAccess();

    /* The device object, or null. Ask for it and use it only while holding the online-access lock. */
    virtual CPLCComBase* GetPlcCom();

    /* Sends a raw telegram. See CPLCComBase::SendService for the reply, which the caller frees with `delete[]`. */
    virtual QuorvinResult SyncSendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                                          RTS_UI32* pulRecvSize);

    /*
     * Queues a copy of a raw telegram, at most 32 at a time. The callback gets NOTIFY_ASYNC_REPLY with the invoke id,
     * on the thread that sends the requests, unless the channel is being closed by then.
     *
     * Call it only in STATE_RUNNING: in any other state that thread ends, and only the first call after the channel
     * has next been closed starts another. Requests that were not sent stay queued for that one.
     */
    virtual QuorvinResult AsyncSendService(RTS_I32* piInvokeId, const RTS_UI8* pbySend, RTS_UI32 ulSendSize,
                                           CQuorvinCallback* pAsyncServiceCallback = nullptr);

    /*
     * Takes the reply of the oldest request. *ppbyRecv is the caller's buffer, and *pulRecvSize its size on entry and
     * the reply's on return. A reply that does not fit is lost.
     */
    virtual QuorvinResult AsyncGetServiceReply(RTS_I32* piInvokeId, RTS_UI8** ppbyRecv, RTS_UI32* pulRecvSize,
                                               QuorvinResult* plServiceResult = nullptr);

    /* The id of the login; 0 without one. */
    virtual RTS_UI32 GetSessionId();

    /* What the macros of windows.h make of two of the names above. */
    QuorvinResult CreateDirectoryA(const char* pszDir) { return CreateDirectory(pszDir); }
    QuorvinResult CreateDirectoryW(const char* pszDir) { return CreateDirectory(pszDir); }
    QuorvinResult DeleteFileA(const char* pszFile) { return DeleteFile(pszFile); }
    QuorvinResult DeleteFileW(const char* pszFile) { return DeleteFile(pszFile); }

protected:
    /* ---- The steps that the operations above are made of ---- */

    /* Called once, by the constructor. */
    virtual void InitMembers(RTS_HANDLE hLogFile);

    /* The PLC's index in the section [Server], or -1. */
    virtual RTS_I32 FindPlcInServerList(const char* pszPlcName, const char* pszIniFile);
    virtual void ApplyConfigDefaults();
    virtual void LogConfiguration();

    virtual QuorvinResult OpenChannel();
    /* One try to get from the present state to STATE_RUNNING. */
    virtual QuorvinResult Reconnect();
    virtual QuorvinResult CloseChannel();
    virtual QuorvinResult ReloadSymbols();
    virtual QuorvinResult LoadSymbolsOffline();
    virtual QuorvinResult DeleteSymbols();
    virtual void StartReconnectThread();
    /* Always waits until the thread has ended; RESULT_ERROR when that took longer than the time-outs explain. */
    virtual QuorvinResult TerminateReconnectThread();

    virtual QuorvinResult StartUpdateThread(CycVarList* pList);
    /* Does not wait for the thread. */
    virtual QuorvinResult StopUpdateThread(CycVarList* pList);

    /* Answers RESULT_NOT_SUPPORTED. */
    virtual QuorvinResult ReservedSlot108(RTS_UI32 ulValue);

    /* SetState never leaves STATE_TERMINATE, and STATE_DISCONNECT only for that. The reset leaves the latter too. */
    virtual void ResetStateSilently();
    virtual void SetState(QuorvinState lState);
    virtual QuorvinResult SetLastError(QuorvinResult lError);

    /* For a device's failure, the first drops the state and the second starts to reconnect. Both return it. */
    virtual PlcComResult EvaluateComResult(PlcComResult lResult);
    virtual PlcComResult StartReconnect(PlcComResult lResult);

    virtual RTS_UI32 GetNumTries();

    /* The lock of the table of cyclic lists. */
    virtual void CycEnterListAccess();
    virtual void CycLeaveListAccess();

    /* The index of the first symbol of that name, in any letter case; ulNumOfSymbols when there is none. */
    virtual RTS_UI32 FindSymbolIndex(const char* pszSymbol, const PlcSymbolDesc* pSymbolList, RTS_UI32 ulNumOfSymbols);

    virtual void CycDeleteAllVarLists();
    virtual CycVarList* CycCreateVarList();
    virtual void CycRemoveVarList(CycVarList* pList);
    virtual PlcComResult CycClearVarList(CycVarList* pList);
    virtual RTS_I32 CycNotifyUpdateReady(CycVarList* pList);
    virtual RTS_I32 CycSaveValues(CycVarList* pList);
    virtual RTS_I32 CycDetectChanges(CycVarList* pList);
    virtual RTS_I32 CycDetectChangesAt(CycVarList* pList, const RTS_UI32* pulIndices, RTS_UI32 ulNum);
    virtual QuorvinResult CycRemoveSymbols(RTS_HANDLE hCycVarList, const char* const* ppszSymbols,
                                           const RTS_UI32* pulIndexList, RTS_UI32 ulNum);

    virtual void StartKeepAliveThread();
    virtual QuorvinResult DeleteKeepAliveThread();
    virtual void StartAsyncMgrThread();
    virtual QuorvinResult DeleteAsyncMgrThread();

    /* EnterOnlineAccess, but RESULT_FAILED, without the lock, outside STATE_RUNNING. */
    virtual QuorvinResult EnterOnlineAccessWithStateCheck(RTS_UI32 ulTimeout);

    /*
     * Sleeps until the interval has passed since the tick ulStart, or the task is asked to exit, and returns 1. The
     * interval is read again after every step. If it has passed already, there is still a short pause.
     */
    virtual RTS_I32 WaitInterval(const TaskContext& task, RTS_UI32* pulInterval, RTS_UI32 ulStart, RTS_UI32 ulStep);

    /*
     * Disconnects for good and ends all threads, as the destructor does. They call the virtual operations, so the
     * destructor of a derived class calls this first.
     */
    void Shutdown();

private:
    friend class quorvin::AsyncServices;
    friend struct quorvin::Connection;
    friend class quorvin::CyclicLists;
    friend class quorvin::OnlineAccess;
    friend class quorvin::ReadHandles;

    void Release();

    quorvin::Connection* m_impl = nullptr;
    bool m_ownsImpl = false;
};

#pragma pop_macro("DeleteFile")
#pragma pop_macro("CreateDirectory")

#endif
