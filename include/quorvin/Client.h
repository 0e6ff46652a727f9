/*
 * The connection to a PLC as C functions. Each calls the operation of CQuorvin whose name it carries, and Quorvin.h
 * tells the details. Any thread may call any of them, except QuorvinExit while the client is in use. End every
 * client before the library is unloaded.
 *
 * A null client gives RESULT_FAILED, also from QuorvinGetState and for a list's rates, and null in place of a handle or
 * a name.
 *
 * An event is optional: null and RTS_INVALID_HANDLE mean none. On Windows it is the system's event handle; everywhere
 * it may come from "SysEventCreate" of CMGetAPI. The library signals it from its own threads and TAKES IT OVER: it
 * deletes the event when the connection or the list is done with it, at the latest in QuorvinExit.
 */
#ifndef QUORVIN_CLIENT_H
#define QUORVIN_CLIENT_H

#include "quorvin/Config.h"
#include "quorvin/PlcInfo.h"
#include "quorvin/Results.h"
#include "quorvin/Symbols.h"

QUORVIN_BEGIN_C

/* ---- Clients. A handle is a CQuorvin*, or null on failure. The log file is opened if logging is on ---- */

/* Copies the records. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinInit(const PlcConfig* pPlcConfig, const PlcDeviceDesc* pDeviceDesc,
                                                 const char* pszLogFile);

/* By the PLC's index or name in the ini file's section [Server]; null when it is not listed. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinInitByFile(RTS_UI32 ulId, const char* pszIniFile, const char* pszLogFile);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinInitByFilePlcName(const char* pszPlcName, const char* pszIniFile,
                                                              const char* pszLogFile);

/* The default configuration with this interface type. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinInit2(InterfaceType ulInterfaceType, const char* pszLogFile);

/* Disconnects and deletes the client, which may be null. Always returns 1. The handle is gone then, like freed
 * memory: passing it to any function again, QuorvinExit and HandlerExit too, may crash the host. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinExit(RTS_HANDLE hClient);

/* A pointer to null receives the client's own record; a record of the host's receives a copy, which the host frees. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetConfig(RTS_HANDLE hClient, PlcConfig** ppPlcConfig,
                                                         PlcDeviceDesc** ppDeviceDesc);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSetConfig(RTS_HANDLE hClient, const PlcConfig* pPlcConfig,
                                                         const PlcDeviceDesc* pDeviceDesc);

/* ---- The connection ---- */

/*
 * The event is signalled at every change of state, also after a failure while the client goes on trying, and is deleted
 * by QuorvinDisconnect. It stays open, and is the host's again, when the call is refused without a try or finds the
 * client connected, and when a later QuorvinConnect brings another; a retry may pass it again.
 */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinConnect(RTS_HANDLE hClient, RTS_UI32 ulTimeout, RTS_HANDLE hEvent,
                                                       RTS_I32 bLoadSymbols);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinDisconnect(RTS_HANDLE hClient);
QUORVIN_API QuorvinState QUORVIN_CDECL QuorvinGetState(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetLastError(RTS_HANDLE hClient);

/* May be null; lasts until the configuration changes. */
QUORVIN_API const char* QUORVIN_CDECL QuorvinGetName(RTS_HANDLE hClient);

/* ---- Symbols. Their records and texts stay the client's and last until a reconnect or disconnect ---- */

QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinLoadSymbolsFromPlc(RTS_HANDLE hClient);

/* No reconnect frees the symbols between an Enter that answered RESULT_OK and its Leave, which always returns 0. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinEnterItemAccess(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinLeaveItemAccess(RTS_HANDLE hClient);

QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetAllItems(RTS_HANDLE hClient, PlcSymbolDesc** ppSymbolList,
                                                           RTS_UI32* pulNumOfSymbols);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetItem(RTS_HANDLE hClient, const char* pszSymbol,
                                                       PlcSymbolDesc* pSymbol);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetAddressOfMappedItem(RTS_HANDLE hClient, const char* pszSymbol,
                                                                      char* pszMappedAddr, RTS_I32 lLen);

/* ---- Cyclic lists ---- */

/*
 * Returns the list, or null and then leaves the events the host's. The first event is signalled after every read, the
 * second when values have changed; they may be one and the same.
 *
 * A name that the PLC does not know fails the definition, and that counts as a failure of the connection: the client
 * reconnects, and every cyclic list of it becomes invalid. QuorvinGetItem tells first whether the loaded symbols hold
 * a name.
 */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                             RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate,
                                                             RTS_HANDLE hUpdateReadyEvent, RTS_HANDLE hDataChangeEvent);

/* Defines the list anew. Once the list has taken the new events, even if the PLC then fails, the old are deleted. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinCycUpdateVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                             const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                                             RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent,
                                                             RTS_HANDLE hDataChangeEvent);

/* Deletes the list and its events. Every list needs this once, also when a reconnect has made it invalid. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);

QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycEnableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycDisableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);

/*
 * Enter returns 1 with the list's value lock held, else 0; Leave always 0. Between the two, read and use the values and
 * no more: a function that uses the PLC or the symbols, or changes a list, can deadlock with the list's thread there.
 */
QUORVIN_API RTS_I32 QUORVIN_CDECL QuorvinCycEnterVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycLeaveVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                           PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues);

QUORVIN_API RTS_UI32 QUORVIN_CDECL QuorvinCycGetOperatingRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycSetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                                RTS_UI32 ulUpdateRate);
QUORVIN_API RTS_UI32 QUORVIN_CDECL QuorvinCycGetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);

/* The names stay the list's. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinCycGetSymbolList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                                char*** pppCycSymbolList);

/* ---- Reading and writing once ---- */

/* As for a list, a name that the PLC does not know fails the read or the write and makes the client reconnect, which
 * invalidates its cyclic lists; QuorvinGetItem checks a name first. */

/* Returns a handle, or null. The values last until it is released. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL QuorvinSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues,
                                                                RTS_UI32* pulNumOfValues);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSyncReadVarsFromPlcReleaseValues(RTS_HANDLE hClient,
                                                                                RTS_HANDLE hSyncRead);

/* Without sizes, each value has the size of its symbol. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSyncWriteVarsToPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                  RTS_UI32 ulNumOfSymbols,
                                                                  const RTS_UI8* const* ppbyValues);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSyncWriteVarsToPlc2(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                   RTS_UI32 ulNumOfSymbols,
                                                                   const RTS_UI8* const* ppbyValues,
                                                                   const RTS_UI32* pulValueSizes);

/* ---- The PLC's services ---- */

/* Upload copies from the PLC, download to it. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinUploadFile(RTS_HANDLE hClient, const char* pszPlcFile,
                                                          const char* pszHostFile);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinDownloadFile(RTS_HANDLE hClient, const char* pszHostFile,
                                                            const char* pszPlcFile);

/* What these hand out stays the client's and lasts until the next such call, a reconnect or a disconnect. */
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetApplicationList(RTS_HANDLE hClient, char*** pppszApplications,
                                                                  RTS_UI32* pulNumOfApplications);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication,
                                                                  PlcProjectInfo** ppPrjInfo, PlcAppInfo** ppAppInfo);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetProjectInfo(RTS_HANDLE hClient, PlcProjectInfo** ppPrjInfo);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetDeviceInfo(RTS_HANDLE hClient, DeviceInfoBlock** ppDeviceInfo);

QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetPlcStatus(RTS_HANDLE hClient, RTS_UI32* pulPlcStatus);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSetPlcStatus(RTS_HANDLE hClient, RTS_UI32 ulPlcStatus);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinResetPlc(RTS_HANDLE hClient, RTS_UI32 ulResetCommand);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinGetApplicationStatus(RTS_HANDLE hClient, RTS_UI32* pAppStatus,
                                                                    const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSetApplicationStatus(RTS_HANDLE hClient, RTS_UI32 AppStatus,
                                                                    const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinResetApplication(RTS_HANDLE hClient, RTS_UI32 ResetCommand,
                                                                const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinRegisterBootApplication(RTS_HANDLE hClient, const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinReloadBootApplication(RTS_HANDLE hClient, const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL QuorvinSendPlcEcho(RTS_HANDLE hClient, RTS_UI32* pulSendDataLen,
                                                           RTS_UI32* pulReceiveDataLen);

QUORVIN_END_C

#endif
