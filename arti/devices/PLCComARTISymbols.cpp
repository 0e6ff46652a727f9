// Loading the symbols and handing them to the connection.
#include <utility>

#include "arti/devices/PLCComARTI.h"
#include "support/Device.h"

using device::Trace;
using device::TraceFailure;

PlcComResult CPLCComARTI::LoadSymbols()
{
    if (m_bSymbolsLoaded)
        return PLCCOM_OK;
    if (m_ulChannel == PLCCOM_NO_CHANNEL)
        return COMM_FATAL;

    FreeSymbolArray();
    FreeOfflineSymbols();
    m_bSymbolsLoaded = m_pfSymARTILoadSymbolsEx(Channel(), m_bMotorola != 0, m_ulTimeout, 0, nullptr, nullptr,
                                                m_pszSymbolFile.c_str(), m_pszProjectName, m_pszPlcName) != 0;
    if (m_bSymbolsLoaded)
        return PLCCOM_OK;

    if (m_pszSymbolFile.empty())
        TraceFailure(*this, "PLCCOMARTI: Loading symbols with default names failed");
    else
        TraceFailure(*this, "PLCCOMARTI: Loading symbols with m_pfSymARTILoadSymbolsEx() failed [%s]",
                     m_pszSymbolFile.c_str());
    TraceFailure(*this, "PLCCOMARTI: Loading symbols failed");
    return PLCCOM_FAILED;
}

PlcComResult CPLCComARTI::LoadSymbolsOffline()
{
    FreeSymbolArray();
    FreeOfflineSymbols();
    RTS_UI32 count = 0;
    m_bSymbolsLoaded = m_pfSymARTILoadSymbolsOfflineEx(m_ulTimeout, 0, nullptr, &count, m_pszProjectName,
                                                       &m_hOfflineSymbols, m_pszPlcName) != 0;
    if (!m_bSymbolsLoaded)
    {
        TraceFailure(*this, "PLCCOMARTI: Loading symbols with m_pfSymARTILoadSymbolsOfflineEx() failed [%s]",
                     m_pszProjectName);
        return PLCCOM_FAILED;
    }
    Trace(*this, "PLCCOMARTI: %s: Loading symbols offline successful (%ld symbols loaded)", m_pszProjectName, count);
    return PLCCOM_OK;
}

PlcComResult CPLCComARTI::GetSymbols(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    if (pulNumOfSymbols == nullptr)
        return PLCCOM_FAILED;
    LoadSymbols();

    // Direct addresses make the table grow later; the array stays as it was built.
    if (m_symbolArray.empty())
    {
        const SymARTISymbolDesc* table = nullptr;
        RTS_UI32 count = 0;
        const bool found = m_hOfflineSymbols != nullptr
                               ? m_pfSymARTIGetSymbolsOffline(m_hOfflineSymbols, &table, &count)
                               : m_pfSymARTIGetSymbols(Channel(), &table, &count);
        if (found && !NoThrow([&] { BuildSymbolArray({table, count}); }))
            return PLCCOM_NO_MEMORY;
    }
    *pulNumOfSymbols = m_ulNumOfSymbols;
    SetOptional(ppSymbolList, m_pSymbols);
    return PLCCOM_OK;
}

void CPLCComARTI::BuildSymbolArray(std::span<const SymARTISymbolDesc> table)
{
    m_symbolArray.reserve(table.size());
    for (const SymARTISymbolDesc& entry : table)
    {
        PlcSymbolDesc& symbol = m_symbolArray.emplace_back();
        symbol.pszName = entry.pszName;
        symbol.ulTypeId = GetTypeIdByName(entry.pszType, entry.ulSize);
        symbol.pszType = entry.pszType;
        symbol.usArea = entry.usArea;
        symbol.ulOffset = entry.ulOffset;
        symbol.ulSize = entry.ulSize;
        symbol.szAccess[0] = static_cast<char>(entry.usAccess);
        symbol.szAccess[2] = static_cast<char>(entry.bySwapSize);
    }
    m_pSymbols = m_symbolArray.data();
    m_ulNumOfSymbols = static_cast<RTS_UI32>(m_symbolArray.size());
}

void CPLCComARTI::FreeSymbolArray()
{
    m_symbolArray = std::vector<PlcSymbolDesc>();
    m_pSymbols = nullptr;
    m_ulNumOfSymbols = 0;
}

bool CPLCComARTI::FreeOfflineSymbols()
{
    return m_hOfflineSymbols != nullptr && m_pfSymARTIDeleteSymbolsOffline(std::exchange(m_hOfflineSymbols, nullptr));
}

PlcComResult CPLCComARTI::DeleteSymbols()
{
    const bool handedOut = m_ulNumOfSymbols != 0;
    m_bSymbolsLoaded = false;
    FreeSymbolArray();
    const bool deleted = FreeOfflineSymbols() || (handedOut && m_pfSymARTIDeleteSymbols(Channel()));
    return deleted ? PLCCOM_OK : PLCCOM_FAILED;
}
