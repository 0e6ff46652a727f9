#pragma once

#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "arti/devices/ChannelAddress.h"
#include "quorvin/PLCComBase.h"

namespace quorvin::arti
{

/// The functions through which CPLCComARTI reaches its PLC. A table is whole from its construction on.
struct ArtiFunctions
{
    decltype(&ARTISendData) m_pfARTISendData = ARTISendData;
    decltype(&ARTIGetReplySize) m_pfARTIGetReplySize = ARTIGetReplySize;
    decltype(&ARTIGetMessage) m_pfARTIGetMessage = ARTIGetMessage;
    decltype(&ARTISetCommTimeout) m_pfARTISetCommTimeout = ARTISetCommTimeout;
    decltype(&SymARTIOpenChannelExt) m_pfSymARTIOpenChannelExt = SymARTIOpenChannelExt;
    decltype(&SymARTIOpenChannelLogged) m_pfSymARTIOpenChannelLogged = SymARTIOpenChannelLogged;
    decltype(&SymARTICloseChannel) m_pfSymARTICloseChannel = SymARTICloseChannel;
    decltype(&SymARTILogin) m_pfSymARTILogin = SymARTILogin;
    decltype(&SymARTILoginResult) m_pfSymARTILoginResult = SymARTILoginResult;
    decltype(&SymARTILoginResultEx) m_pfSymARTILoginResultEx = SymARTILoginResultEx;
    decltype(&SymARTILogout) m_pfSymARTILogout = SymARTILogout;
    decltype(&SymARTILogoutResult) m_pfSymARTILogoutResult = SymARTILogoutResult;
    decltype(&SymARTIGetLastError) m_pfSymARTIGetLastError = SymARTIGetLastError;
    decltype(&SymARTIGetState) m_pfSymARTIGetState = SymARTIGetState;
    decltype(&SymARTIGetPLCState) m_pfSymARTIGetPLCState = SymARTIGetPLCState;
    decltype(&SymARTIGetPLCStateResult) m_pfSymARTIGetPLCStateResult = SymARTIGetPLCStateResult;
    decltype(&SymARTILoadSymbolsEx) m_pfSymARTILoadSymbolsEx = SymARTILoadSymbolsEx;
    decltype(&SymARTILoadSymbolsOfflineEx) m_pfSymARTILoadSymbolsOfflineEx = SymARTILoadSymbolsOfflineEx;
    decltype(&SymARTIGetSDBProjectID) m_pfSymARTIGetSDBProjectID = SymARTIGetSDBProjectID;
    decltype(&SymARTIDeleteSymbols) m_pfSymARTIDeleteSymbols = SymARTIDeleteSymbols;
    decltype(&SymARTIDeleteSymbolsOffline) m_pfSymARTIDeleteSymbolsOffline = SymARTIDeleteSymbolsOffline;
    decltype(&SymARTIGetSymbols) m_pfSymARTIGetSymbols = SymARTIGetSymbols;
    decltype(&SymARTIGetSymbolsOffline) m_pfSymARTIGetSymbolsOffline = SymARTIGetSymbolsOffline;
    decltype(&SymARTIDefineVarList) m_pfSymARTIDefineVarList = SymARTIDefineVarList;
    decltype(&SymARTIDeleteVarList) m_pfSymARTIDeleteVarList = SymARTIDeleteVarList;
    decltype(&SymARTIUpdateVarList) m_pfSymARTIUpdateVarList = SymARTIUpdateVarList;
    decltype(&SymARTISendVarList) m_pfSymARTISendVarList = SymARTISendVarList;
    decltype(&SymARTIUpdateVarListBlocks) m_pfSymARTIUpdateVarListBlocks = SymARTIUpdateVarListBlocks;
    decltype(&SymARTIGetValues) m_pfSymARTIGetValues = SymARTIGetValues;
    decltype(&SymARTIWriteVarList) m_pfSymARTIWriteVarList = SymARTIWriteVarList;
    decltype(&SymARTIWriteVarsMP) m_pfSymARTIWriteVarsMP = SymARTIWriteVarsMP;
    decltype(&SymARTIWriteResult) m_pfSymARTIWriteResult = SymARTIWriteResult;
    decltype(&SymARTISetIdentityCheck) m_pfSymARTISetIdentityCheck = SymARTISetIdentityCheck;
    decltype(&SymARTIGetSymbolDescByIndex) m_pfSymARTIGetSymbolDescByIndex = SymARTIGetSymbolDescByIndex;
    decltype(&SymARTIGetTypeInfo) m_pfSymARTIGetTypeInfo = SymARTIGetTypeInfo;
    decltype(&SymARTISetCommBufferSize) m_pfSymARTISetCommBufferSize = SymARTISetCommBufferSize;
    decltype(&SymARTISetSymbolFilePath) m_pfSymARTISetSymbolFilePath = SymARTISetSymbolFilePath;
    decltype(&SymARTISetSpecialMode) m_pfSymARTISetSpecialMode = SymARTISetSpecialMode;
};

} // namespace quorvin::arti

/// An older PLC, reached directly over one of the ARTI links.
class CPLCComARTI : public CPLCComBase, private quorvin::arti::ArtiFunctions
{
public:
    CPLCComARTI(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger);
    ~CPLCComARTI() override;

    PlcComResult Open() override;
    PlcComResult Close() final;
    PlcComResult Login() override;
    PlcComResult Logout() override;
    PlcComResult CheckProjectIds() override;
    PlcComResult CheckConnection() override;
    PlcComResult GetProjectName(char* /*pszBuffer*/, RTS_UI32 /*ulBufferLen*/) override { return PLCCOM_FAILED; }
    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult GetLastError() override;
    PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                             RTS_UI32* pulRecvSize) override;

    PlcComResult LoadSymbols() override;
    PlcComResult LoadSymbolsOffline() override;
    PlcComResult DeleteSymbols() override;
    PlcComResult GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols) override;

    PlcVarListHandle DefineVarList(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols,
                                   RTS_I32 bCheckDataChange) override;
    PlcComResult DeleteVarList(PlcVarListHandle hVarList, RTS_I32 bDeleteLocalListOnly) override;
    PlcComResult SendVarList(PlcVarListHandle hVarList, RTS_HANDLE hEvent, RTS_HANDLE hValueSemaphore,
                             RTS_UI32* pulComplete, RTS_I32 bGetChangedValues, RTS_UI32* pulVarFlags) override;
    PlcComResult GetVarList(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult GetValues(PlcVarListHandle hVarList, PlcVarValue*** pppValues, RTS_UI32* pulNumOfValues) override;
    PlcComResult WriteVarList(PlcVarListHandle hVarList, const RTS_UI8* const* ppbyValues) override;
    PlcComResult WriteVars(const char* const* ppszSymbols, RTS_UI32 ulNumOfSymbols, const RTS_UI8* const* ppbyValues,
                           const RTS_UI32* pulValueSizes) override;

    /// Fills the function table; 1 for success.
    virtual RTS_I32 LoadInterface();
    virtual ARTICallFlags GetCallFlags() { return m_ulCallFlags; }

private:
    ARTIChannel Channel() const { return static_cast<ARTIChannel>(m_ulChannel); }

    /// PLCCOM_OK, or the last error, which then is never 0.
    PlcComResult ResultOf(bool succeeded);

    PlcComResult ReceiveReply(std::vector<std::byte>& reply);
    void BuildSymbolArray(std::span<const SymARTISymbolDesc> table);

    /// Before the table goes whose texts the array shares.
    void FreeSymbolArray();
    bool FreeOfflineSymbols();

    quorvin::arti::ChannelAddress m_Address;
    ARTICallFlags m_ulCallFlags;
    std::string m_pszSymbolFile;
    RTS_UI16 m_usHwType = 0;
    RTS_UI32 m_ulHwVersion = 0;
    RTS_UI32 m_ulSpecialMode;
    bool m_bSymbolsLoaded = false;
    RTS_HANDLE m_hOfflineSymbols = nullptr;
    std::vector<PlcSymbolDesc> m_symbolArray;    ///< m_pSymbols points to it
    std::unordered_set<SymARTIVarList*> m_lists; ///< so that none outlives the device
};
