// The host's access to the symbol table.
#include <algorithm>
#include <span>

#include "Components/CM/CMUtils.h"
#include "client/OnlineAccess.h"
#include "client/Trace.h"

using namespace quorvin;

namespace
{

constexpr RTS_UI32 kUnknownSymbolCount = 0xFFFFFFFF;
constexpr RTS_I32 kShortestAddressSize = sizeof("%MW0");

bool HasSymbols(QuorvinState state)
{
    return state == STATE_RUNNING || state == STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED;
}

/// Runs `body(access)` under the online-access lock, provided that the connection is in a state with symbols.
template <typename Body>
QuorvinResult WithSymbols(CQuorvin& owner, const Trace& trace, Body body)
{
    if (!HasSymbols(owner.GetState()))
        return trace.Exit(RESULT_FAILED, " not in state STATE_RUNNING (PreCheck)");
    OnlineAccess access(owner, OnlineAccess::InAnyState);
    if (!access)
        return trace.NoLock();
    if (!HasSymbols(owner.GetState()))
        return trace.Exit(RESULT_FAILED, " not in state STATE_RUNNING (ValidationCheck)");
    return body(access);
}

} // namespace

QuorvinResult CQuorvin::LoadSymbols()
{
    const Trace trace(*this, "LoadSymbols");
    trace.Line("CQuorvin: ->LoadSymbols");
    if (GetState() != STATE_RUNNING)
        return trace.Exit(RESULT_FAILED);
    constexpr char kAlreadyLoaded[] = "CQuorvin: <-LoadSymbols - Symbols already loaded (Result=%ld)";
    if (m_impl->m_bLoadSymbols)
        return trace.ExitWith(RESULT_OK, kAlreadyLoaded);

    // Held throughout, so that no list is defined on symbols about to go and no reconnect starts in between.
    const OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.ExitWith(access.Refusal(),
                              "CQuorvin: <-LoadSymbols, EnterOnlineAccessWithStateCheck() failed(Result=%ld)");
    if (m_impl->m_bLoadSymbols)
        return trace.ExitWith(RESULT_OK, kAlreadyLoaded);

    const auto loseChannel = [&] {
        CloseChannel();
        return trace.Exit(RESULT_COMM_FATAL);
    };
    const auto loseSymbols = [&](const char* text) {
        DeleteSymbols();
        return trace.ExitWith(RESULT_NO_SYMBOLS, text);
    };

    CycDeleteAllVarLists();
    if (const QuorvinResult loaded = ReloadSymbols(); loaded != RESULT_OK)
        return loaded == RESULT_COMM_FATAL ? loseChannel()
                                           : loseSymbols("CQuorvin: <-LoadSymbols FAILED, delete symbols");
    if (GetState() != STATE_RUNNING)
        return trace.Exit(RESULT_FAILED);

    const PlcComResult checked = access.Call(&CPLCComBase::CheckProjectIds);
    if (checked == COMM_FATAL)
        return loseChannel();
    if (checked != PLCCOM_OK)
        return loseSymbols(
            "CQuorvin: <-LoadSymbols: CheckProjectIds() FAILED (no symbols or not uptodate), delete symbols");
    m_impl->m_bLoadSymbols = true;
    return trace.Exit(RESULT_OK);
}

QuorvinResult CQuorvin::EnterItemAccess()
{
    const Trace trace(*this, "EnterItemAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->EnterItemAccess()");
    return WithSymbols(*this, trace, [&](OnlineAccess& access) {
        access.KeepLock();
        ++m_impl->m_lItemAccessCount;
        return trace.Exit(RESULT_OK);
    });
}

void CQuorvin::LeaveItemAccess()
{
    const Trace trace(*this, "LeaveItemAccess", QUORVIN_LOG_ONLINE_ACCESS);
    trace.Line("CQuorvin: ->LeaveItemAccess()");
    if (!m_impl->m_hsemOnlineAccess.HeldByThisThread() || m_impl->m_lItemAccessCount == 0)
    {
        trace.Line("CQuorvin: <-LeaveItemAccess() called without an successfull enter before");
        return;
    }
    --m_impl->m_lItemAccessCount;
    LeaveOnlineAccess();
    trace.Line("CQuorvin: <-LeaveItemAccess()");
}

QuorvinResult CQuorvin::GetAllItems(PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    const Trace trace(*this, "GetAllItems");
    trace.Line("CQuorvin: ->GetAllItems(ppSymbolList=0x%p, pulNumOfSymbols=0x%p)", ppSymbolList, pulNumOfSymbols);
    if (ppSymbolList == nullptr || pulNumOfSymbols == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    return WithSymbols(*this, trace, [&](const OnlineAccess& access) {
        const auto getSymbols = [&](CPLCComBase& device) { return device.GetSymbols(ppSymbolList, pulNumOfSymbols); };
        const QuorvinResult result = access.Call(getSymbols) == PLCCOM_OK ? RESULT_OK : RESULT_ERROR;
        if (result == RESULT_OK && *pulNumOfSymbols == kUnknownSymbolCount)
            return trace.Exit(RESULT_NO_LOGFILE);
        if (GetState() == STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED)
            return trace.ExitWith(result, "CQuorvin: <-GetAllItems Offline (Result=%ld)");
        return trace.Exit(result);
    });
}

QuorvinResult CQuorvin::GetItem(const char* pszSymbol, PlcSymbolDesc* pSymbol)
{
    const Trace trace(*this, "GetItem");
    trace.Line("CQuorvin: ->GetItem(pszSymbol=0x%p, pSymbol=0x%p)", pszSymbol, pSymbol);
    if (pszSymbol == nullptr || pSymbol == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    return WithSymbols(*this, trace, [&](const OnlineAccess& access) {
        if (access.Call([&](CPLCComBase& device) { return device.GetSymbol(pszSymbol, pSymbol); }) == PLCCOM_OK)
            return trace.ExitWith(RESULT_OK, "CQuorvin: <-GetItem() Result RESULT_OK returned by m_pplccom->GetSymbol");

        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        if (const QuorvinResult result = GetAllItems(&symbols, &count); result != RESULT_OK)
            return trace.ExitWith(result, "CQuorvin: <-GetItem() GetAllItems has failed with Result %ld");
        const RTS_UI32 index = FindSymbolIndex(pszSymbol, symbols, count);
        if (index >= count)
            return trace.ExitWith(RESULT_NOT_FOUND, "CQuorvin: <-GetItem() Item not found in symbol list");
        *pSymbol = symbols[index];
        return trace.Exit(RESULT_OK);
    });
}

QuorvinResult CQuorvin::GetAddressOfMappedItem(const char* pszSymbol, char* pszMappedAddr, RTS_I32 lLen)
{
    const Trace trace(*this, "GetAddressOfMappedItem");
    trace.Line("CQuorvin: ->GetAddressOfMappedItem(pszSymbol=0x%p, pszMappedAddr=0x%p, lLen=%ld)", pszSymbol,
               pszMappedAddr, lLen);
    if (pszSymbol == nullptr || pszMappedAddr == nullptr || lLen < kShortestAddressSize)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    return WithSymbols(*this, trace, [&](OnlineAccess& access) {
        PlcSymbolDesc* symbols = nullptr;
        RTS_UI32 count = 0;
        if (const QuorvinResult result = GetAllItems(&symbols, &count); result != RESULT_OK)
            return trace.Exit(result);
        const RTS_UI32 index = FindSymbolIndex(pszSymbol, symbols, count);
        if (index >= count)
            return trace.Exit(RESULT_NOT_FOUND);

        const PlcComResult result =
            access.Exchange([&](CPLCComBase& device) { return device.GetSymbolAddress(index, pszMappedAddr, lLen); });
        return trace.Exit(result == PLCCOM_OK ? RESULT_OK : RESULT_ERROR);
    });
}

QuorvinResult CQuorvin::ExpandItem(const char* pszSymbol, PlcSymbolDesc** ppSymbolList, RTS_UI32* pulNumOfSymbols)
{
    const Trace trace(*this, "ExpandItem");
    trace.Line("CQuorvin: ->ExpandItem(pszSymbol=0x%p, ppSymbolList=0x%p, pulNumOfSymbols=0x%p)", pszSymbol,
               ppSymbolList, pulNumOfSymbols);
    if (pszSymbol == nullptr || ppSymbolList == nullptr || pulNumOfSymbols == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    const OnlineAccess access(*this, OnlineAccess::WhileRunning);
    if (!access)
        return trace.Refused(access.Refusal());
    const PlcComResult result =
        access.Call([&](CPLCComBase& device) { return device.ExpandSymbol(pszSymbol, ppSymbolList, pulNumOfSymbols); });
    if (result == PLCCOM_OK)
        return trace.Exit(RESULT_OK);
    *ppSymbolList = nullptr;
    return trace.Exit(result == PLCCOM_SYMBOL_NOT_FOUND ? RESULT_SYMBOL_NOT_FOUND : RESULT_ERROR);
}

QuorvinResult CQuorvin::ReleaseExpandedItems(PlcSymbolDesc* pSymbolList)
{
    const Trace trace(*this, "ReleaseExpandedItems");
    trace.Line("CQuorvin: ->ReleaseExpandedItems(pSymbolList=0x%p)", pSymbolList);
    if (pSymbolList == nullptr)
        return trace.Exit(RESULT_INVALID_PARAMETER);

    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    const PlcComResult result =
        access.Call([&](CPLCComBase& device) { return device.ReleaseExpandedSymbols(pSymbolList); });
    return trace.Exit(result == PLCCOM_OK ? RESULT_OK : RESULT_ERROR);
}

RTS_UI32 CQuorvin::FindSymbolIndex(const char* pszSymbol, const PlcSymbolDesc* pSymbolList, RTS_UI32 ulNumOfSymbols)
{
    if (pszSymbol == nullptr || pSymbolList == nullptr)
        return ulNumOfSymbols;

    const OnlineAccess access(*this, OnlineAccess::InAnyState);
    const bool sorted = access.Device() != nullptr && access.Device()->IsSymbolListSorted() != 0;
    const auto isBefore = [&](const PlcSymbolDesc& symbol) { return CMUtlStrICmp(pszSymbol, symbol.pszName) > 0; };
    const auto isEqual = [&](const PlcSymbolDesc& symbol) { return CMUtlStrICmp(pszSymbol, symbol.pszName) == 0; };

    const std::span symbols(pSymbolList, ulNumOfSymbols);
    const auto found =
        sorted ? std::ranges::partition_point(symbols, isBefore) : std::ranges::find_if(symbols, isEqual);
    return found != symbols.end() && isEqual(*found) ? static_cast<RTS_UI32>(found - symbols.begin()) : ulNumOfSymbols;
}
