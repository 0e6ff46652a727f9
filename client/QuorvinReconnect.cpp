// One reconnect cycle, and the channel operations that it is made of.
#include <string>

#include "client/ConfigRecords.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"
#include "support/Text.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kProjectNameSize = 255;

void LogProgress(Connection& connection, const char* format)
{
    connection.m_owner.Log(QUORVIN_LOG_INFO, 0, format, connection.m_ulReconnectCycle.load());
}

void LogFailure(Connection& connection, const char* format, PlcComResult result = PLCCOM_OK)
{
    connection.m_owner.Log(QUORVIN_LOG_ERROR, kFailureId, format, connection.m_ulReconnectCycle.load(), result);
}

/// One device operation under the online-access lock.
PlcComResult CallDevice(CQuorvin& owner, PlcComResult (CPLCComBase::*operation)())
{
    return OnlineAccess(owner, OnlineAccess::InAnyState).Call(operation);
}

} // namespace

QuorvinResult CQuorvin::OpenChannel()
{
    if (GetState() == STATE_RUNNING)
        return RESULT_OK;

    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (m_impl->IsLeaving() || access.Call(&CPLCComBase::Open) != PLCCOM_OK || m_impl->IsLeaving())
        return SetLastError(RESULT_FAILED);

    if (m_impl->Setting(&PlcConfig::bLogin) != 0)
    {
        if (const PlcComResult result = access.Call(&CPLCComBase::Login); result != PLCCOM_OK)
        {
            access.Call(&CPLCComBase::Close);
            return SetLastError(result == COMM_FATAL ? RESULT_COMM_FATAL : RESULT_LOGIN_FAILED);
        }
        m_impl->m_bLoggedIn = true;
    }
    if (!m_impl->IsLeaving())
        NoThrow([&] { m_impl->ExchangeProjectName(access); });
    return SetLastError(RESULT_OK);
}

QuorvinResult CQuorvin::CloseChannel()
{
    m_impl->m_cyclicLists.StopUpdateThreads();
    DeleteAsyncMgrThread();
    DeleteKeepAliveThread();

    // Whoever asks the reconnect thread to exit closes the channel afterwards.
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (!access)
        return RESULT_ERROR;

    CycDeleteAllVarLists();
    m_impl->m_readHandles.OnChannelClosing();
    if (m_impl->m_bLoggedIn)
        access.Call(&CPLCComBase::Logout);
    SetState(STATE_PLC_NOT_CONNECTED);
    if (access.Device() == nullptr)
        return RESULT_OK;
    DeleteSymbols();
    return access.Call(&CPLCComBase::Close) == PLCCOM_OK ? RESULT_OK : RESULT_ERROR;
}

QuorvinResult CQuorvin::ReloadSymbols()
{
    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    if (!access)
        return RESULT_COMM_FATAL;

    access.Call(&CPLCComBase::DeleteSymbols);
    if (const PlcComResult result = access.Call(&CPLCComBase::LoadSymbols); result != PLCCOM_OK)
        return result == COMM_FATAL || result == PLCCOM_LOAD_FATAL ? RESULT_COMM_FATAL : RESULT_NO_SYMBOLS;

    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    access.Call([&](CPLCComBase& device) { return device.GetSymbols(&symbols, &count); });
    Log(QUORVIN_LOG_INFO, 0, "CQuorvin: %ld symbols available", count);
    return RESULT_OK;
}

QuorvinResult CQuorvin::LoadSymbolsOffline()
{
    return CallDevice(*this, &CPLCComBase::LoadSymbolsOffline) == PLCCOM_OK ? RESULT_OK : RESULT_NO_SYMBOLS;
}

QuorvinResult CQuorvin::DeleteSymbols()
{
    return CallDevice(*this, &CPLCComBase::DeleteSymbols) == PLCCOM_OK ? RESULT_OK : RESULT_NO_SYMBOLS;
}

QuorvinResult CQuorvin::Reconnect()
{
    Connection& connection = *m_impl;
    if (GetState() == STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED)
        CloseChannel();

    if (GetState() == STATE_PLC_NOT_CONNECTED)
    {
        LogProgress(connection, "CQuorvin: Reconnect[%d]: STATE_PLC_NOT_CONNECTED: tries to open channel...");
        if (OpenChannel() != RESULT_OK)
            return connection.FallBackToOfflineSymbols();
        SetState(STATE_PLC_CONNECTED);
        if (!connection.m_bLoadSymbols)
            return connection.CheckConnectResult(false);
    }

    if (const QuorvinState state = GetState(); state != STATE_PLC_CONNECTED && state != STATE_NO_SYMBOLS)
        return RESULT_OK;
    LogProgress(connection, "CQuorvin: Reconnect[%d]: STATE_PLC_CONNECTED: tries to load symbols...");
    if (!connection.m_bLoadSymbols)
    {
        connection.BeginRunning(false);
        return RESULT_OK;
    }
    return connection.LoadAndCheckSymbols() == RESULT_OK ? connection.CheckConnectResult(true) : RESULT_ERROR;
}

namespace quorvin
{

/// Tells the device the configured project name, or else learns the name from it.
void Connection::ExchangeProjectName(const OnlineAccess& access)
{
    std::unique_lock lock(m_configLock);
    const std::string configured(TextOrEmpty(m_config.pszProjectName));
    lock.unlock();
    if (!configured.empty())
    {
        access.Call([&](CPLCComBase& device) { return device.SetProjectName(configured.c_str()); });
        return;
    }

    char name[kProjectNameSize + 1] = "";
    if (access.Call([&](CPLCComBase& device) { return device.GetProjectName(name, kProjectNameSize); }) != PLCCOM_OK)
        name[0] = '\0';
    lock.lock();
    if (TextOrEmpty(m_config.pszProjectName).empty()) // unless the host has set one meanwhile
        SetText(m_config.pszProjectName, name);
}

QuorvinResult Connection::FallBackToOfflineSymbols()
{
    if (m_bLoadSymbolsOffline && !IsLeaving() && m_owner.LoadSymbolsOffline() == RESULT_OK)
    {
        m_bLoadSymbolsOffline = false;
        LogFailure(*this, "CQuorvin: Reconnect[%d]: FAILED! Symbols were loaded offline");
        m_owner.SetState(STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED);
        return RESULT_OK;
    }
    LogFailure(*this, "CQuorvin: Reconnect[%d]: FAILED!");
    m_owner.CloseChannel();
    return RESULT_ERROR;
}

QuorvinResult Connection::LoadAndCheckSymbols()
{
    const auto loseChannel = [this](const char* text) {
        LogFailure(*this, text);
        m_owner.SetLastError(RESULT_FAILED);
        m_owner.CloseChannel();
        return RESULT_ERROR;
    };
    const auto loseSymbols = [this](const char* text) {
        LogFailure(*this, text);
        m_owner.SetLastError(RESULT_NO_SYMBOLS);
        m_owner.SetState(STATE_NO_SYMBOLS);
        m_owner.DeleteSymbols();
        return RESULT_ERROR;
    };

    m_owner.CycDeleteAllVarLists();
    const QuorvinResult loaded = m_owner.ReloadSymbols();
    if (loaded == RESULT_COMM_FATAL)
        return loseChannel("CQuorvin: Reconnect[%d]: STATE_PLC_NOT_CONNECTED: LoadSymbols() FAILED with COMM_FATAL, "
                           "delete symbols, close the channel");
    if (loaded != RESULT_OK)
        return loseSymbols("CQuorvin: Reconnect[%d]: STATE_NO_SYMBOLS: LoadSymbols() FAILED, delete symbols");

    m_owner.SetState(STATE_SYMBOLS_LOADED);
    if (IsLeaving())
        return RESULT_ERROR;
    LogProgress(*this, "CQuorvin: Reconnect[%d]: STATE_SYMBOLS_LOADED: try to check ProjectID...");
    const PlcComResult checked = CallDevice(m_owner, &CPLCComBase::CheckProjectIds);
    if (checked == COMM_FATAL)
        return loseChannel("CQuorvin: Reconnect[%d]: STATE_PLC_NOT_CONNECTED: CheckProjectIds() FAILED with "
                           "COMM_FATAL, delete symbols, closes the channel");
    if (checked != PLCCOM_OK)
        return loseSymbols("CQuorvin: Reconnect[%d]: STATE_NO_SYMBOLS: CheckProjectIds() FAILED (no symbols or not "
                           "uptodate), delete symbols");
    return RESULT_OK;
}

QuorvinResult Connection::CheckConnectResult(bool symbolsLoaded)
{
    // The device may wait here for further answers to its name search, so this one call is made without the lock.
    const std::shared_ptr device = SharedDevice();
    if (device == nullptr || IsLeaving())
        return RESULT_ERROR;
    const PlcComResult result = NoThrow(PLCCOM_EXCEPTION, [&] { return device->CheckConnectResult(); });
    if (result == PLCCOM_OK)
    {
        BeginRunning(symbolsLoaded);
        return RESULT_OK;
    }

    QuorvinResult error = symbolsLoaded ? RESULT_FAILED : RESULT_ERROR;
    const char* text = "CQuorvin: Reconnect[%d]: FAILED! CheckConnectResult returned %d";
    if (result == PLCCOM_DUPLICATE_PLC_NAME)
    {
        error = RESULT_DUPLICATE_PLC_NAME;
        text = "CQuorvin: Reconnect[%d]: FAILED! CheckConnectResult returned PLCCOM_DUPLICATE_PLC_NAME";
    }
    LogFailure(*this, text, result);
    m_owner.CloseChannel();
    m_owner.SetLastError(error);
    return RESULT_ERROR;
}

void Connection::BeginRunning(bool symbolsLoaded)
{
    LogProgress(*this, symbolsLoaded ? "CQuorvin: Reconnect[%d]: STATE_RUNNING"
                                     : "CQuorvin: Reconnect[%d]: STATE_RUNNING: No load of symbols");
    m_owner.SetLastError(RESULT_OK);
    m_owner.SetState(STATE_RUNNING);
    m_owner.StartKeepAliveThread();
}

} // namespace quorvin
