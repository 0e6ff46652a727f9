/*
 * The C interface for hosts: clients with a ready-made configuration, and all that can be done with a client. Every
 * function runs on the calling thread. Corvane.h adds functions that copy their results into records of a fixed size.
 */
#ifndef QUORVIN_HANDLER_H
#define QUORVIN_HANDLER_H

#include "quorvin/Client.h"

#ifdef __cplusplus
class CQuorvinCallback;
#else
typedef struct CQuorvinCallback CQuorvinCallback;
#endif

QUORVIN_BEGIN_C

/* ---- Clients for a current-generation PLC, which log to "Quorvin.log". Null on failure; end with HandlerExit ---- */

/*
 * By node address or name, through the gateway on this machine. Once a client has been made by IP address, these
 * inherit its name "PLC_Name", its log filter and its bPreCheckIdentity.
 */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInit(const char* pszAddress);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInit_User(const char* pszAddress, const char* pszUser,
                                                      const char* pszPassword);

/* Directly. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInitByIP(const char* pszIpAddress);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInitByIP_User(const char* pszIpAddress, const char* pszUser,
                                                          const char* pszPassword);

/* ---- The library ---- */

/*
 * Checks that the runtime offers all functions that a client needs, and looks for those of an optional TLS component.
 * Returns what CMGetAPI2 answers for the first that is missing. The runtime runs only while a client exists.
 */
QUORVIN_API RTS_RESULT QUORVIN_CDECL HandlerImportSystemFunctions(void);

/* One byte for each part of the version. The argument is not used. */
QUORVIN_API RTS_UI32 QUORVIN_CDECL HandlerGetVersion(RTS_HANDLE hUnused);

/* For trying a host's binding: a + b, and 1234. */
QUORVIN_API RTS_I32 QUORVIN_CDECL HandlerTest(RTS_I32 a, RTS_I32 b);
QUORVIN_API RTS_I32 QUORVIN_CDECL HandlerTest2(void);

/* ---- The functions of Client.h under a second name ---- */

QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInitByFile(RTS_UI32 ulId, const char* pszIniFile, const char* pszLogFile);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInitByFilePlcName(const char* pszPlcName, const char* pszIniFile,
                                                              const char* pszLogFile);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInit2(InterfaceType ulInterfaceType, const char* pszLogFile);
/* As QuorvinExit: afterwards the handle is gone, and a second HandlerExit with it may crash the host. */
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerExit(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSetConfig(RTS_HANDLE hClient, const PlcConfig* pPlcConfig,
                                                         const PlcDeviceDesc* pDeviceDesc);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetConfig(RTS_HANDLE hClient, PlcConfig** ppPlcConfig,
                                                         PlcDeviceDesc** ppDeviceDesc);

/* Both are QuorvinConnect; the first has no event and loads the symbols. */
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerConnect(RTS_HANDLE hClient, RTS_UI32 ulTimeout);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerConnectEx(RTS_HANDLE hClient, RTS_UI32 ulTimeout, RTS_HANDLE hEvent,
                                                         RTS_I32 bLoadSymbols);

QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerDisconnect(RTS_HANDLE hClient);
QUORVIN_API QuorvinState QUORVIN_CDECL HandlerGetState(RTS_HANDLE hClient);
QUORVIN_API const char* QUORVIN_CDECL HandlerGetName(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetLastError(RTS_HANDLE hClient);

QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerLoadSymbolsFromPlc(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerEnterItemAccess(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerLeaveItemAccess(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetAllItems(RTS_HANDLE hClient, PlcSymbolDesc** ppSymbolList,
                                                           RTS_UI32* pulNumOfSymbols);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetItem(RTS_HANDLE hClient, const char* pszSymbol,
                                                       PlcSymbolDesc* pSymbol);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetAddressOfMappedItem(RTS_HANDLE hClient, const char* pszSymbol,
                                                                      char* pszMappedAddr, RTS_I32 lLen);

QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerCycDefineVarList(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                             RTS_UI32 ulNumOfSymbols, RTS_UI32 ulUpdateRate,
                                                             RTS_HANDLE hUpdateReadyEvent, RTS_HANDLE hDataChangeEvent);
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerCycUpdateVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                             const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                                             RTS_UI32 ulUpdateRate, RTS_HANDLE hUpdateReadyEvent,
                                                             RTS_HANDLE hDataChangeEvent);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycDeleteVarList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycEnableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycDisableList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API RTS_I32 QUORVIN_CDECL HandlerCycEnterVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycLeaveVarAccess(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycReadVars(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                           PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues);
QUORVIN_API RTS_UI32 QUORVIN_CDECL HandlerCycGetOperatingRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycSetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                                RTS_UI32 ulUpdateRate);
QUORVIN_API RTS_UI32 QUORVIN_CDECL HandlerCycGetUpdateRate(RTS_HANDLE hClient, RTS_HANDLE hCycVarList);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCycGetSymbolList(RTS_HANDLE hClient, RTS_HANDLE hCycVarList,
                                                                char*** pppCycSymbolList);

QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerSyncReadVarsFromPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                RTS_UI32 ulNumOfSymbols, PlcVarValue*** pppValues,
                                                                RTS_UI32* pulNumOfValues);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSyncReadVarsFromPlcReleaseValues(RTS_HANDLE hClient,
                                                                                RTS_HANDLE hSyncRead);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSyncWriteVarsToPlc(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                  RTS_UI32 ulNumOfSymbols,
                                                                  const RTS_UI8* const* ppbyValues);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSyncWriteVarsToPlc2(RTS_HANDLE hClient, const char* const* ppszSymbols,
                                                                   RTS_UI32 ulNumOfSymbols,
                                                                   const RTS_UI8* const* ppbyValues,
                                                                   const RTS_UI32* pulValueSizes);

QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerUploadFile(RTS_HANDLE hClient, const char* pszPlcFile,
                                                          const char* pszHostFile);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerDownloadFile(RTS_HANDLE hClient, const char* pszHostFile,
                                                            const char* pszPlcFile);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetApplicationList(RTS_HANDLE hClient, char*** pppszApplications,
                                                                  RTS_UI32* pulNumOfApplications);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetApplicationInfo(RTS_HANDLE hClient, const char* pszApplication,
                                                                  PlcProjectInfo** ppPrjInfo, PlcAppInfo** ppAppInfo);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetProjectInfo(RTS_HANDLE hClient, PlcProjectInfo** ppPrjInfo);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetDeviceInfo(RTS_HANDLE hClient, DeviceInfoBlock** ppDeviceInfo);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetPlcStatus(RTS_HANDLE hClient, RTS_UI32* pulPlcStatus);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSetPlcStatus(RTS_HANDLE hClient, RTS_UI32 ulPlcStatus);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerResetPlc(RTS_HANDLE hClient, RTS_UI32 ulResetCommand);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerGetApplicationStatus(RTS_HANDLE hClient, RTS_UI32* pAppStatus,
                                                                    const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSetApplicationStatus(RTS_HANDLE hClient, RTS_UI32 AppStatus,
                                                                    const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerResetApplication(RTS_HANDLE hClient, RTS_UI32 ResetCommand,
                                                                const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerRegisterBootApplication(RTS_HANDLE hClient, const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerReloadBootApplication(RTS_HANDLE hClient, const char* pszApplication);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerSendPlcEcho(RTS_HANDLE hClient, RTS_UI32* pulSendDataLen,
                                                           RTS_UI32* pulReceiveDataLen);

/* ---- Variants that print to the standard output. A client of null or RTS_INVALID_HANDLE gives RESULT_ERROR ---- */

/* Like HandlerInitByIP_User, but the PLC is named "PLC 0" and failure is RTS_INVALID_HANDLE. */
QUORVIN_API RTS_HANDLE QUORVIN_CDECL HandlerInitByIP_User_CP(const char* pszIpAddress, const char* pszUser,
                                                             const char* pszPassword);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerConnect_CP(RTS_HANDLE hClient, RTS_I32 bLoadSymbols);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerDisconnect_CP(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerExit_CP(RTS_HANDLE hClient);

/* Prints the entries of the PLC's directory "PlcLogic". */
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerReadDirectory_CP(RTS_HANDLE hClient);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerCreateDirectory_CP(RTS_HANDLE hClient, const char* pszDir);
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerDeleteDirectory_CP(RTS_HANDLE hClient, const char* pszDir);

/* ---- Scanning ---- */

/*
 * Starts CQuorvin::ScanNetwork through a gateway. The callback runs on a thread of the library and has to last until it
 * has returned from the final record. The scan has a client of its own, which keeps the runtime running until a later
 * scan deletes it; a host that unloads the library uses CorvaneHandlerScanNetwork instead.
 */
QUORVIN_API QuorvinResult QUORVIN_CDECL HandlerScanNetwork(const char* pszGatewayAddress, RTS_UI32 ulPort,
                                                           CQuorvinCallback* pCallback);

QUORVIN_END_C

#endif
