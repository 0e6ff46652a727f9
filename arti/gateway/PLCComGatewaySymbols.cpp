// Loading the symbols and handing them to the connection.
#include <utility>

#include "arti/gateway/PLCComGateway.h"
#include "support/Device.h"

using namespace quorvin::arti;

namespace
{

constexpr RTS_UI32 kLoadWaitMs = 1000;

} // namespace

PlcComResult CPLCComGateway::LoadSymbols()
{
    if (!HasChannel())
        return PLCCOM_FAILED;
    DeleteOfflineSymbols();
    ForgetLateCompletion();
    if (m_library.PelmSymLoadSymbolsEx(m_ulChannel, 0, &m_ppLibrarySymbols, &m_ulNumOfLibrarySymbols, m_bMotorola) == 0)
        return PLCCOM_FAILED;

    // A time-out is no failure: the library finishes the load by itself.
    PlcComResult noticed = PLCCOM_OK;
    const PlcComResult waited = WaitForResult(&noticed, kLoadWaitMs, nullptr);
    if (waited == COMM_FATAL || waited == PLCCOM_GATEWAY_SHUTDOWN)
        return waited;
    return noticed == PLCCOM_PROJECT_CHANGED ? noticed : PLCCOM_OK;
}

PlcComResult CPLCComGateway::LoadSymbolsOffline()
{
    if (!m_library.PelmSymLoadSymbolsOfflineEx || !m_library.PelmSymDeleteOfflineSymbolList)
        return PLCCOM_FAILED;

    DeleteOfflineSymbols();
    ForgetSymbols();
    if (m_pszProjectName != nullptr)
    {
        m_hOfflineSymbols =
            m_library.PelmSymLoadSymbolsOfflineEx(&m_gatewayParams, m_hDeviceDesc, 0, &m_ppLibrarySymbols,
                                                  &m_ulNumOfLibrarySymbols, m_bMotorola, m_pszProjectName);
    }
    if (m_hOfflineSymbols == nullptr || m_ulNumOfLibrarySymbols == 0)
    {
        DeleteOfflineSymbols();
        ForgetSymbols();
        device::TraceFailure(*this, "CPLCComGateway: %s: Loading symbols offline failed",
                             m_pszProjectName != nullptr ? m_pszProjectName : "(null)");
        return PLCCOM_FAILED;
    }
    device::Trace(*this, "CPLCComGateway: %s: Loading symbols offline successful (%ld symbols loaded)",
                  m_pszProjectName, m_ulNumOfLibrarySymbols);
    return PLCCOM_OK;
}

PlcComResult CPLCComGateway::FetchSymbols()
{
    const auto keep = [this](const auto& records) {
        if (!m_symbols.Empty())
            return PLCCOM_OK;
        if (!NoThrow([&] { m_symbols = SymbolArray(*this, records); }))
            return PLCCOM_NO_MEMORY;
        m_pSymbols = m_symbols.Symbols().data();
        m_ulNumOfSymbols = m_symbols.Count();
        m_bSymbolsSorted = m_symbols.IsSorted();
        return PLCCOM_OK;
    };

    if (HasChannel() && m_library.PelmSymGetAllSymbols)
    {
        PelmSymbol* records = nullptr;
        RTS_UI32 count = 0;
        if (m_library.PelmSymGetAllSymbols(m_ulChannel, &records, &count) == 0 || (records == nullptr && count != 0))
            return PLCCOM_NO_SYMBOLS;
        return keep(std::span(records, count));
    }
    if (!HasLibrarySymbols())
        return PLCCOM_NO_SYMBOLS;
    return keep(std::span(m_ppLibrarySymbols, m_ulNumOfLibrarySymbols));
}

PlcComResult CPLCComGateway::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    if (pulNumOfSymbols == nullptr)
        return PLCCOM_FAILED;
    if (m_library.PelmSymGetAllSymbols && !HasLibrarySymbols())
        LoadSymbols();
    if (const PlcComResult result = FetchSymbols(); result != PLCCOM_OK)
        return result;
    *pulNumOfSymbols = m_ulNumOfSymbols;
    SetOptional(ppSymbolList, m_pSymbols);
    return PLCCOM_OK;
}

void CPLCComGateway::ForgetSymbols()
{
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
    m_symbols = {};
    m_ppLibrarySymbols = nullptr;
    m_ulNumOfLibrarySymbols = 0;
}

bool CPLCComGateway::DeleteOfflineSymbols()
{
    if (m_hOfflineSymbols == nullptr)
        return false;
    ForgetSymbols();
    return m_library.PelmSymDeleteOfflineSymbolList(std::exchange(m_hOfflineSymbols, nullptr)) != 0;
}

PlcComResult CPLCComGateway::DeleteSymbols()
{
    if (m_hOfflineSymbols != nullptr)
        return DeleteOfflineSymbols() ? PLCCOM_OK : PLCCOM_FAILED;
    const bool loaded = m_ulNumOfLibrarySymbols != 0 || m_ulNumOfSymbols != 0;
    ForgetSymbols();
    return loaded && HasChannel() && m_library.PelmSymDeleteSymbols(m_ulChannel) != 0 ? PLCCOM_OK : PLCCOM_FAILED;
}
