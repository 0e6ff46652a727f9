/*
 * SymARTI: symbols and variable lists of older PLCs, on top of the ARTI functions.
 *
 * These functions work while the runtime runs, that is, while a connection object exists. A channel and its lists are
 * for one thread at a time; different channels do not wait for each other. Times are in milliseconds.
 *
 * Unless noted, a function gives 1 for success and 0 or null for failure, and SymARTIGetLastError then tells why.
 *
 * Symbols, types and their texts belong to the library. They last until the channel's symbols are deleted or loaded
 * again, or the channel is closed; those of an offline table until it is deleted.
 */
#ifndef QUORVIN_SYM_ARTI_H
#define QUORVIN_SYM_ARTI_H

#include "quorvin/Arti.h"
#include "quorvin/SymArtiTypes.h"

QUORVIN_BEGIN_C

/* What a failed open gives. Its last error is that of the calls that concern no channel. */
#define SYMARTI_NO_CHANNEL (-1)

/* A link and the address of the PLC on it. */
typedef struct ARTIChannelAddress
{
    ARTIDriverType type;
    union {
        ARTITcpIpDesc tcpIp;
        ARTITcpIpRouteDesc route;
        ARTIRs232Desc rs232;
        ARTIParamList params;
    } desc;
} ARTIChannelAddress;

/* How the PLC's project compares with that of the loaded symbols. */
enum
{
    SYMARTI_SDD_FAILED = 0,
    SYMARTI_SDD_UNCHANGED = 1,
    SYMARTI_SDD_CHANGED = 2,
    SYMARTI_SDD_NOPROJECT = 3
};

/* A bit of the special mode: a channel takes over another project id instead of reporting the change. */
#define SYMARTI_ADOPT_PROJECT_CHANGES 1u

typedef struct SymARTIVarList SymARTIVarList;

/* Those of the ARTI functions. */
QUORVIN_API RTS_I32 SymARTIGetVersion(void);
QUORVIN_API const char* SymARTIGetVersionString(void);

/* ARTI_ERR_CHANNEL for a channel that is not open. */
QUORVIN_API RTS_I32 SymARTIGetLastError(ARTIChannel channel);
QUORVIN_API void SymARTISetLastError(ARTIChannel channel, RTS_I32 lError);

/* Holds for all channels that the process opens from now on. Returns the mode. */
QUORVIN_API RTS_UI32 SymARTISetSpecialMode(RTS_UI32 ulMode);

/* Where all channels keep local copies of symbol files; null for none. File names follow it without a separator. */
QUORVIN_API RTS_UI8 SymARTISetSymbolFilePath(const char* pszPath);

/* Channels */

/*
 * Each gives the channel or SYMARTI_NO_CHANNEL. The address is not needed afterwards, ulChannelHint is not used, and
 * lBufferSize 0 takes the link's default. With bLog the channel's calls are traced, and hLogger becomes the logger of
 * all channels; RTS_INVALID_HANDLE keeps the present one, or creates the logger "SymARTI".
 */
QUORVIN_API ARTIChannel SymARTIOpenChannelLogged(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint,
                                                 RTS_I32 lBufferSize, RTS_UI16 usHwType, RTS_UI32 ulHwVersion,
                                                 RTS_HANDLE hLogger, RTS_UI8 bLog);
QUORVIN_API ARTIChannel SymARTIOpenChannelExt(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint,
                                              RTS_I32 lBufferSize, RTS_UI16 usHwType, RTS_UI32 ulHwVersion);
QUORVIN_API ARTIChannel SymARTIOpenChannel(const ARTIChannelAddress* pAddress, RTS_UI32 ulChannelHint,
                                           RTS_I32 lBufferSize);

/* The channel's lists can only be deleted afterwards. */
QUORVIN_API RTS_UI8 SymARTICloseChannel(ARTIChannel channel);

/* Whether the PLC's project is checked before every message of a list; on at first. */
QUORVIN_API RTS_UI8 SymARTISetIdentityCheck(ARTIChannel channel, RTS_UI8 bCheck);

/* These three give what ARTIGetCommBufferSize, ARTISetCommBufferSize and ARTIStopTransfer give. */
QUORVIN_API RTS_I32 SymARTIGetCommBufferSize(ARTIChannel channel);
QUORVIN_API RTS_I32 SymARTISetCommBufferSize(ARTIChannel channel, RTS_I32 lSize);
QUORVIN_API RTS_I32 SymARTIStopDownloadFile(ARTIChannel channel);

/* The request and result functions of ARTILogin, ARTILogout, ARTIGetRTState and ARTIPutFileExt. */
QUORVIN_API RTS_UI8 SymARTILogin(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout);
QUORVIN_API RTS_UI8 SymARTILoginResult(ARTIChannel channel);
QUORVIN_API RTS_UI8 SymARTILoginResultEx(ARTIChannel channel, RTS_UI32* pulBufferSize);
QUORVIN_API RTS_UI8 SymARTILogout(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout);
QUORVIN_API RTS_UI8 SymARTILogoutResult(ARTIChannel channel);
QUORVIN_API RTS_UI8 SymARTIGetPLCState(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout);
QUORVIN_API RTS_UI8 SymARTIGetPLCStateResult(ARTIChannel channel, RTS_UI8* pbyState);
QUORVIN_API RTS_UI8 SymARTIDownloadFile(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                        const char* pszLocalFile, const char* pszRemoteFile, RTS_HANDLE hEvent);
QUORVIN_API RTS_UI8 SymARTIDownloadFileResult(ARTIChannel channel);

/* Gives one of ARTI_TRANSFER_*, or 0 on failure. */
QUORVIN_API RTS_I32 SymARTIGetDownloadState(ARTIChannel channel, RTS_UI32* pulPercent, RTS_UI32* pulTotalBytes);

/* Loading symbols. The outputs and names may be null. A failure leaves no symbols, except SYMARTI_BUSY the old ones. */

/*
 * Takes the local copy if it belongs to the PLC's project; otherwise reads pszPlcFile, or the PLC's usual symbol file,
 * and keeps a copy. The copy is named after pszLocalFile, else pszProject, else the project that the PLC names.
 * bMotorola is from now on the byte order of the channel's lists.
 */
QUORVIN_API RTS_UI8 SymARTILoadSymbolsEx(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout,
                                         RTS_UI32 ulReserved, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount,
                                         const char* pszPlcFile, const char* pszLocalFile, const char* pszProject);
QUORVIN_API RTS_UI8 SymARTILoadSymbolsFromFile(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout,
                                               RTS_UI32 ulReserved, const SymARTISymbolDesc** ppSymbols,
                                               RTS_UI32* pulCount, const char* pszPlcFile);
QUORVIN_API RTS_UI8 SymARTILoadSymbols(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout, RTS_UI32 ulReserved,
                                       const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount);
QUORVIN_API RTS_UI8 SymARTILoadSDD(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout);

/* Loads a local file, looked for under the symbol file path first. A missing file sets no last error. */
QUORVIN_API RTS_UI8 SymARTILoadSymbolsOfflineFromFile(ARTIChannel channel, RTS_UI8 bMotorola, RTS_UI32 ulTimeout,
                                                      RTS_UI32 ulReserved, const SymARTISymbolDesc** ppSymbols,
                                                      RTS_UI32* pulCount, const char* pszFile);

/* The same without a channel, into a table of its own; phSymbols is required. Without a file, the project's copy. */
QUORVIN_API RTS_UI8 SymARTILoadSymbolsOfflineEx(RTS_UI32 ulTimeout, RTS_UI32 ulReserved,
                                                const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount,
                                                const char* pszFile, RTS_HANDLE* phSymbols, const char* pszProject);
QUORVIN_API RTS_UI8 SymARTILoadSymbolsOffline(RTS_UI32 ulTimeout, RTS_UI32 ulReserved,
                                              const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount,
                                              const char* pszFile, RTS_HANDLE* phSymbols);

/* Refused while a read is under way. */
QUORVIN_API RTS_UI8 SymARTIDeleteSymbols(ARTIChannel channel);
QUORVIN_API RTS_UI8 SymARTIDeleteSymbolsOffline(RTS_HANDLE hSymbols);

/* Both ask the PLC and give one of SYMARTI_SDD_*. SymARTIUpdateSDD reloads after a change, and fails without a project.
 */
QUORVIN_API RTS_UI8 SymARTIGetState(ARTIChannel channel, RTS_UI32 ulTimeout);
QUORVIN_API RTS_UI8 SymARTIUpdateSDD(ARTIChannel channel, RTS_UI32 ulTimeout);

/* Symbols and types */

/* The table is sorted by name, in any letter case; the direct addresses that lists have used follow at its end. */
QUORVIN_API RTS_UI8 SymARTIGetSymbols(ARTIChannel channel, const SymARTISymbolDesc** ppSymbols, RTS_UI32* pulCount);
QUORVIN_API RTS_UI8 SymARTIGetSymbolsOffline(RTS_HANDLE hSymbols, const SymARTISymbolDesc** ppSymbols,
                                             RTS_UI32* pulCount);
QUORVIN_API RTS_UI32 SymARTIGetSDBProjectID(ARTIChannel channel);
QUORVIN_API RTS_UI32 SymARTIGetNumOfSymbols(ARTIChannel channel);
QUORVIN_API const SymARTISymbolDesc* SymARTIGetSymbolDescByIndex(ARTIChannel channel, RTS_UI32 ulIndex);
QUORVIN_API RTS_UI32 SymARTIGetNumOfTypes(ARTIChannel channel);
QUORVIN_API const SymARTITypeInfo* SymARTIGetTypeInfo(ARTIChannel channel, RTS_UI32 ulTypeId);

/* Moves the browse position to the symbol and gives its index, or -1. */
QUORVIN_API RTS_I32 SymARTISetBrowseEntry(ARTIChannel channel, const char* pszName);

/* Advances the browse position and gives the name there. */
QUORVIN_API const char* SymARTIGetNextSymbol(ARTIChannel channel);
QUORVIN_API const SymARTISymbolDesc* SymARTIGetSymbolDesc(ARTIChannel channel);

/*
 * Defining lists, by table indices or by names; a name may be a direct address such as %MW3 or %IX2.15. ulMode is one
 * of SYMARTI_MODE_*, by default SYMARTI_MODE_READ_WRITE, and ulFlags holds CF_ bits, by default none. Pairs reduce the
 * sizes that the list writes; only the MP functions take null for them. Every list has to be deleted.
 */
QUORVIN_API SymARTIVarList* SymARTIDefineVarListByIndexExtMP(ARTIChannel channel, const RTS_UI32* pulIndices,
                                                             RTS_UI32 ulCount, const SymARTISizedValue* pPairs,
                                                             RTS_UI32 ulMode, RTS_UI32 ulFlags);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListByIndexMP(ARTIChannel channel, const RTS_UI32* pulIndices,
                                                          RTS_UI32 ulCount, RTS_UI32 ulMode, RTS_UI32 ulFlags);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListByIndexExt(ARTIChannel channel, const RTS_UI32* pulIndices,
                                                           RTS_UI32 ulCount, const SymARTISizedValue* pPairs);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListByIndex(ARTIChannel channel, const RTS_UI32* pulIndices,
                                                        RTS_UI32 ulCount);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListExtMP(ARTIChannel channel, RTS_UI32 ulTimeout,
                                                      const char* const* ppszNames, RTS_UI32 ulCount,
                                                      const SymARTISizedValue* pPairs, RTS_UI32 ulMode,
                                                      RTS_UI32 ulFlags);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListMP(ARTIChannel channel, RTS_UI32 ulTimeout,
                                                   const char* const* ppszNames, RTS_UI32 ulCount, RTS_UI32 ulMode,
                                                   RTS_UI32 ulFlags);
QUORVIN_API SymARTIVarList* SymARTIDefineVarListExt(ARTIChannel channel, RTS_UI32 ulTimeout,
                                                    const char* const* ppszNames, RTS_UI32 ulCount,
                                                    const SymARTISizedValue* pPairs);
QUORVIN_API SymARTIVarList* SymARTIDefineVarList(ARTIChannel channel, RTS_UI32 ulTimeout, const char* const* ppszNames,
                                                 RTS_UI32 ulCount);

/* Frees the list and its values. Once its channel is closed, any channel number will do. */
QUORVIN_API RTS_UI8 SymARTIDeleteVarList(ARTIChannel channel, SymARTIVarList* hVarList);
QUORVIN_API RTS_UI32 SymARTIGetNumOfVars(ARTIChannel channel, SymARTIVarList* hVarList);

/* For any thread: while it holds this re-entrant lock, the list's values do not change. Both give ERR_OK on success. */
QUORVIN_API RTS_RESULT SymARTIEnterVarListAccess(ARTIChannel channel, SymARTIVarList* hVarList);
QUORVIN_API RTS_RESULT SymARTILeaveVarListAccess(ARTIChannel channel, SymARTIVarList* hVarList);

/* Reading. The values belong to the list; pulCount tells how many of them, from the first on, have been read. */

/* Sends the first message of a read. A channel has one read under way at a time. */
QUORVIN_API RTS_UI8 SymARTISendVarListMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                         SymARTIVarList* hVarList, RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTISendVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                       SymARTIVarList* hVarList);

/* Completes the read that is under way, whose first answer has to be there. */
QUORVIN_API RTS_UI8 SymARTIUpdateVarListBlocks(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList);

/* Stores the answer that the list waits for, if any, and gives the values. Does not wait: ARTI_ERR_NO_REPLY. */
QUORVIN_API RTS_UI8 SymARTIGetValues(ARTIChannel channel, SymARTIVarList* hVarList, SymARTIValue*** pppValues,
                                     RTS_UI32* pulCount);

/* Read the whole list and wait for it. pPairsOut has room for all variables of the list. */
QUORVIN_API RTS_UI8 SymARTIUpdateVarListMP(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                                           SymARTIValue*** pppValues, RTS_UI32* pulCount, RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTIUpdateVarList(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                                         SymARTIValue*** pppValues, RTS_UI32* pulCount);
QUORVIN_API RTS_UI8 SymARTIUpdateVarListExt(ARTIChannel channel, RTS_UI32 ulTimeout, SymARTIVarList* hVarList,
                                            SymARTISymbolValue* pPairsOut, RTS_UI32* pulCount);

/*
 * Writing. Each value has its variable's full or reduced size, 1 for a bit, and the host's byte order. Nothing is
 * written of a list that holds a symbol without write access. The functions without ulFlags use CF_WRITE_CONSISTENCE.
 */

/* Copies the values and sends the first message. SymARTIWriteResult has to follow. */
QUORVIN_API RTS_UI8 SymARTISendWriteVarListMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                              SymARTIVarList* hVarList, const RTS_UI8* const* ppValues,
                                              RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTISendWriteVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                            SymARTIVarList* hVarList, const RTS_UI8* const* ppValues);

/*
 * Completes the channel's last write and tells, once, whether it succeeded. With ARTI_ERR_NO_REPLY, or
 * ARTI_ERR_WRONG_KIND for a notification that waits, the write is still under way: call again.
 */
QUORVIN_API RTS_UI8 SymARTIWriteResult(ARTIChannel channel);

/* Write the whole list and wait for it, whatever the call flags say. Ext is for a list that was defined with pairs. */
QUORVIN_API RTS_UI8 SymARTIWriteVarListMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                          SymARTIVarList* hVarList, const RTS_UI8* const* ppValues, RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTIWriteVarList(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                        SymARTIVarList* hVarList, const RTS_UI8* const* ppValues);
QUORVIN_API RTS_UI8 SymARTIWriteVarListExtMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                             SymARTIVarList* hVarList, const SymARTISizedValue* pPairs,
                                             RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTIWriteVarListExt(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                           SymARTIVarList* hVarList, const SymARTISizedValue* pPairs);

/* The same by names, through a list that lasts for the call. */
QUORVIN_API RTS_UI8 SymARTIWriteVarsMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                       const char* const* ppszNames, RTS_UI32 ulCount, const RTS_UI8* const* ppValues,
                                       RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTIWriteVars(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                     const char* const* ppszNames, RTS_UI32 ulCount, const RTS_UI8* const* ppValues);
QUORVIN_API RTS_UI8 SymARTIWriteVarsExtMP(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                          const char* const* ppszNames, RTS_UI32 ulCount,
                                          const SymARTISizedValue* pPairs, RTS_UI32 ulFlags);
QUORVIN_API RTS_UI8 SymARTIWriteVarsExt(ARTIChannel channel, ARTICallFlags callFlags, RTS_UI32 ulTimeout,
                                        const char* const* ppszNames, RTS_UI32 ulCount,
                                        const SymARTISizedValue* pPairs);

QUORVIN_END_C

#endif
