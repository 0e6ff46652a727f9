#pragma once

#include <atomic>
#include <optional>
#include <vector>

#include "arti/devices/SymbolArray.h"
#include "arti/gateway/NotifyWindow.h"
#include "arti/gateway/PelmorLibrary.h"
#include "quorvin/Config.h"
#include "support/VarValues.h"

/// An older PLC behind an older gateway, reached through that gateway's client library.
class CPLCComGateway : public CPLCComBase
{
public:
    CPLCComGateway(const PlcConfig* pConfig, const PlcDeviceDesc* pDevice, RTS_HANDLE hLogger);
    ~CPLCComGateway() override;

    PlcComResult SetConfigInteractive(PlcConfig* pConfig, PlcDeviceDesc* pDevice) override;

    PlcComResult Open() override;
    /// Also ends another thread's WaitForResult.
    PlcComResult Close() final;
    PlcComResult Login() override;
    PlcComResult Logout() override;
    PlcComResult SetProjectName(const char* pszProjectName) override;
    PlcComResult CheckProjectIds() override;
    PlcComResult CheckConnection() override;
    PlcComResult GetProjectName(char* pszBuffer, RTS_UI32 ulBufferLen) override;
    PlcComResult GetPlcStatus(RTS_UI32* pulPlcStatus) override;
    PlcComResult GetLastError() override;
    PlcComResult SendService(const RTS_UI8* pbySend, RTS_UI32 ulSendSize, RTS_UI8** ppbyRecv,
                             RTS_UI32* pulRecvSize) override;

    PlcComResult LoadSymbols() override;
    PlcComResult LoadSymbolsOffline() override;
    PlcComResult DeleteSymbols() final;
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

    /// Loads the library and binds its functions; 1 for success.
    virtual RTS_I32 LoadInterface();

    /// Waits for the completion of the last request, with a time-out of 0 for as long as all its tries may take.
    /// *plResult tells what was noticed meanwhile, such as a project change, even when the wait succeeds.
    virtual PlcComResult WaitForResult(PlcComResult* plResult, RTS_UI32 ulTimeout, RTS_UI32* pulValue);

private:
    /// The host sees copies of the library's values, which change only in GetValues and outlast the channel.
    struct VarList
    {
        RTS_HANDLE handle = nullptr; ///< the library's; null once the channel is closed
        VarValues copies;
        std::vector<bool> sizeKnown;      ///< without it, the library's own record has to be handed out
        std::vector<PlcVarValue*> values; ///< the host's array
    };

    struct VariableType
    {
        const char* text;
        RTS_UI32 size;
    };

    bool HasChannel() const { return m_ulChannel != PLCCOM_NO_CHANNEL; }
    bool HasLibrarySymbols() const { return m_ppLibrarySymbols != nullptr && m_ulNumOfLibrarySymbols != 0; }

    void SetGatewayParams(const GatewayConnection* gwc);
    /// False when the gateway cannot be reached.
    bool FetchDeviceDesc(const PlcDeviceDesc& device);
    void ReplaceDeviceDesc(RTS_HANDLE original);
    /// When the user accepts, sets the gateway parameters, fills both arguments and returns true.
    bool ShowDialog(RTS_HANDLE table, RTS_HANDLE desc);

    bool ConnectGateway(bool ownConnection);
    void DisconnectGateway();
    quorvin::arti::PelmChannel OpenChannel();
    bool LinkToProject(const char* name) const;

    /// Comes before every request.
    void ForgetLateCompletion();
    bool WaitForSignal(RTS_UI32 timeoutMs);
    PlcComResult AwaitCompletion(RTS_UI32 timeoutMs, PlcComResult& noticed, RTS_UI32& value);

    /// Makes a request, waits for its completion and fetches its result. Both functions return whether they worked.
    template <typename Request, typename Fetch>
    PlcComResult Transact(Request request, Fetch fetch, RTS_UI32* value = nullptr)
    {
        ForgetLateCompletion();
        if (!HasChannel() || !request())
            return PLCCOM_FAILED;
        PlcComResult noticed = PLCCOM_OK;
        if (const PlcComResult waited = WaitForResult(&noticed, 0, value); waited != PLCCOM_OK)
            return waited;
        return fetch() ? noticed : PLCCOM_FAILED;
    }

    /// Copies the library's symbols, unless that has been done.
    PlcComResult FetchSymbols();
    void ForgetSymbols();
    bool DeleteOfflineSymbols();

    /// Nothing for a name that is neither a loaded symbol nor a direct address.
    std::vector<std::optional<VariableType>> TypesOf(std::span<const char* const> names);

    /// Null also for a list of an earlier channel.
    VarList* FindList(PlcVarListHandle handle) const;

    /// Deletes the library's side of the list.
    bool Release(VarList& list) const;

    quorvin::arti::PelmorLibrary m_library;
    quorvin::arti::PelmGatewayParams m_gatewayParams{};
    RTS_HANDLE m_hDeviceDesc = nullptr;
    quorvin::arti::PelmConnection m_hGateway = quorvin::arti::kNoGatewayConnection;
    bool m_bAllowAlternateSymbolfile = false;

    OwnedEvent m_event;
    quorvin::arti::NotifyWindow m_window;
    std::atomic<bool> m_bClosing = false; ///< from Close until the next Open
    Mutex m_waitMutex;                    ///< held while waiting, so that Close takes no channel from under a waiter
    bool m_bWaitTimedOut = false;

    // The library fills these two, possibly after LoadSymbols has returned.
    quorvin::arti::PelmSymbol** m_ppLibrarySymbols = nullptr;
    RTS_UI32 m_ulNumOfLibrarySymbols = 0;

    RTS_HANDLE m_hOfflineSymbols = nullptr;
    quorvin::arti::SymbolArray m_symbols;
    VarListTable<VarList> m_lists;
};
