#include "agent/SymbolLink.h"

#include "client/CycVarList.h"
#include "quorvin/Client.h"
#include "quorvin/Handler.h"
#include "support/Result.h"
#include "support/VarValues.h"

namespace quorvin::agent
{
namespace
{

constexpr RTS_UI32 kConnectDelayMs = 250;
constexpr RTS_UI32 kDisconnectRetryMs = 50;
constexpr RTS_UI32 kListPauseMs = 300;
constexpr RTS_UI32 kMinUpdateRateMs = 5;

/// The code for a failure, which therefore is never TLX_PLC_CONNECTED for a running client.
TlxResult StateCode(void* client)
{
    switch (QuorvinGetState(client))
    {
    case STATE_PLC_NOT_CONNECTED:
        return TLX_PLC_NOT_CONNECTED;
    case STATE_PLC_CONNECTED:
        return TLX_PLC_CONNECTED;
    case STATE_NO_SYMBOLS:
        return TLX_PLC_NO_SYMBOLS;
    case STATE_SYMBOLS_LOADED:
        return TLX_PLC_SYMBOLS_LOADED;
    case STATE_DISCONNECT:
        return TLX_PLC_DISCONNECTED;
    case STATE_CONFIG_INVALID:
        return TLX_PLC_CONFIG_INVALID;
    case STATE_PLC_NOT_CONNECTED_SYMBOLS_LOADED:
        return TLX_PLC_SYMBOLS_OFFLINE;
    default:
        return TLX_PLC_OTHER_STATE;
    }
}

bool IsRunning(void* client)
{
    return QuorvinGetState(client) == STATE_RUNNING;
}

TlxResult CheckClient(void* client)
{
    if (client == nullptr)
        return TLX_NO_CONNECTION;
    return IsRunning(client) ? TLX_OK : StateCode(client);
}

TlxResult WriteValue(void* client, const char* name, const void* value)
{
    PlcSymbolDesc symbol;
    if (const QuorvinResult result = QuorvinGetItem(client, name, &symbol); result != RESULT_OK)
        return result == RESULT_NOT_FOUND ? TLX_NOT_FOUND : StateCode(client);

    // The host's text may be shorter than the variable, and a bit has no size of its own: the device knows both.
    const bool sized = symbol.ulTypeId != IEC_TYPE_STRING && symbol.ulTypeId != IEC_TYPE_WSTRING && symbol.ulSize != 0;
    const auto* bytes = static_cast<const RTS_UI8*>(value);
    const QuorvinResult result = HandlerSyncWriteVarsToPlc2(client, &name, 1, &bytes, sized ? &symbol.ulSize : nullptr);
    if (result == RESULT_OK)
        return TLX_OK;
    return result == RESULT_REPLY_ERROR ? TLX_VALUE_ERROR : StateCode(client);
}

} // namespace

TlxResult SymbolLink::AddSymbol(const char* sectorName, const char* symbol)
{
    SymbolSector* sector = m_sectors.Find(sectorName);
    if (sector == nullptr)
        return TLX_NOT_FOUND;
    if (std::ranges::find(sector->symbols, symbol) != sector->symbols.end())
        return TLX_DUPLICATE_NAME;

    const std::lock_guard lock(m_mutex);
    sector->symbols.emplace_back(symbol);
    ScopeExit undoSector([&] { sector->symbols.pop_back(); });
    m_names.emplace_back(symbol);
    ScopeExit undoName([&] { m_names.pop_back(); });
    m_entryOf.try_emplace(symbol, m_names.size() - 1);
    undoName.Dismiss();
    undoSector.Dismiss();
    return TLX_OK;
}

TlxResult SymbolLink::Read(const char* symbol, MutableByteView buffer, size_t& size)
{
    const std::lock_guard lock(m_mutex);
    if (const TlxResult result = CheckClient(m_client.get()); result != TLX_OK)
        return result;
    const auto entry = m_entryOf.find(std::string_view(symbol));
    if (entry == m_entryOf.end())
        return TLX_NOT_FOUND;

    if (m_list == nullptr || QuorvinCycEnterVarAccess(m_client.get(), m_list) == 0)
        return TLX_NO_VALUE;
    const ScopeExit leave([this] { QuorvinCycLeaveVarAccess(m_client.get(), m_list); });
    return CopyValue(entry->second, buffer, size);
}

/// Under the list's variable access.
TlxResult SymbolLink::CopyValue(size_t entry, MutableByteView buffer, size_t& size) const
{
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    if (QuorvinCycReadVars(m_client.get(), m_list, &values, &count) != RESULT_OK || values[entry]->bValid == 0)
        return TLX_NO_VALUE;

    const size_t stored = StoredSize(static_cast<const CycVarList*>(m_list)->entries[entry].size.value_or(0));
    size = *m_sizes[entry] != 0 ? std::min<size_t>(*m_sizes[entry], stored) : stored;
    if (size > buffer.size())
        return TLX_VALUE_ERROR;
    std::ranges::copy(ValueBytes(*values[entry], size), buffer.begin());
    return TLX_OK;
}

TlxResult SymbolLink::Write(const char* symbol, const void* value, TlxWriteCallback callback)
{
    std::unique_lock lock(m_mutex);
    const Client client = m_client;
    lock.unlock();
    if (const TlxResult result = CheckClient(client.get()); result != TLX_OK)
        return result;

    const TlxResult result = WriteValue(client.get(), symbol, value);
    m_settings.Notify(callback, result);
    return result;
}

void SymbolLink::Step()
{
    if (m_connected)
    {
        Poll();
    }
    else if (m_client)
    {
        m_connected = IsRunning(m_client.get());
        if (m_connected)
            m_settings.NotifyConnection(TLX_PLC_CONNECTED);
    }
    else if (!m_sectors.Empty() && m_sinceConnect.Passed(m_settings.connectIntervalMs))
    {
        CreateClient();
    }
}

void SymbolLink::Stop()
{
    if (!m_client)
        return;
    DeleteList();

    // A disconnect ends a connect only when that has begun.
    m_connectThread.RequestStop();
    do
        QuorvinDisconnect(m_client.get());
    while (!m_connectThread.Wait(kDisconnectRetryMs));

    std::unique_lock lock(m_mutex);
    Client client = std::move(m_client);
    lock.unlock();
    client.reset();
    m_connected = false;
    m_settings.NotifyDisconnected();
}

void SymbolLink::CreateClient()
{
    void* handle =
        HandlerInitByIP_User(m_settings.ipAddress.c_str(), m_settings.userName.c_str(), m_settings.password.c_str());
    if (!IsValidHandle(handle))
        return;
    Client client(handle, QuorvinExit);
    if (!m_connectThread.Start([this, handle](Worker& thread) { Connect(handle, thread); }))
        return;
    const std::lock_guard lock(m_mutex);
    m_client = std::move(client);
}

void SymbolLink::Connect(void* client, Worker& thread)
{
    HandlerImportSystemFunctions();
    if (!thread.Sleep(kConnectDelayMs))
        return;
    m_sinceConnect.Restart();
    if (QuorvinConnect(client, m_settings.connectIntervalMs, RTS_INVALID_HANDLE, /*bLoadSymbols=*/1) != RESULT_OK)
        m_settings.NotifyConnection(StateCode(client));
}

void SymbolLink::Poll()
{
    // While the list has its pause, the client is still checked no more often than it would be polled.
    const bool listIsDue = m_sinceListAttempt.Passed(kListPauseMs);
    if (!(listIsDue ? m_sincePoll : m_sinceCheck).Passed(m_settings.pollingIntervalMs))
        return;
    m_sinceCheck.Restart();

    Sizes sizes(listIsDue && m_list == nullptr ? m_names.size() : 0);
    if (!LookUpSizes(sizes))
    {
        m_sincePoll.Restart();
        NotifySectors(StateCode(m_client.get()));
    }
    else if (listIsDue && m_list == nullptr)
    {
        DefineList(std::move(sizes));
    }
    else if (listIsDue)
    {
        ReadList();
    }
}

/// False when the client has no symbols. With `sizes` empty, that is all it finds out.
bool SymbolLink::LookUpSizes(Sizes& sizes) const
{
    if (QuorvinEnterItemAccess(m_client.get()) != RESULT_OK)
        return false;
    const ScopeExit leave([this] { QuorvinLeaveItemAccess(m_client.get()); });
    PlcSymbolDesc* symbols = nullptr;
    RTS_UI32 count = 0;
    if (QuorvinGetAllItems(m_client.get(), &symbols, &count) != RESULT_OK)
        return false;

    for (const PlcSymbolDesc& symbol : std::span(symbols, sizes.empty() ? 0 : count))
    {
        const auto entry = m_entryOf.find(TextOrEmpty(symbol.pszName));
        if (entry != m_entryOf.end() && !sizes[entry->second])
            sizes[entry->second] = symbol.ulSize;
    }
    return true;
}

void SymbolLink::DefineList(Sizes sizes)
{
    void* list = nullptr;
    if (std::ranges::all_of(m_entryOf, [&](const auto& entry) { return sizes[entry.second].has_value(); }))
    {
        std::vector<const char*> names(m_names.size());
        std::ranges::transform(m_names, names.begin(), [](const std::string& name) { return name.c_str(); });
        list = QuorvinCycDefineVarList(m_client.get(), names.data(), static_cast<RTS_UI32>(names.size()),
                                       std::max(m_settings.pollingIntervalMs / 2, kMinUpdateRateMs), RTS_INVALID_HANDLE,
                                       RTS_INVALID_HANDLE);
    }
    m_sinceListAttempt.Restart();
    if (list == nullptr)
        return NotifySectors(IsRunning(m_client.get()) ? TLX_LIST_FAILED : StateCode(m_client.get()));

    const std::lock_guard lock(m_mutex);
    m_list = list;
    m_sizes = std::move(sizes);
}

void SymbolLink::ReadList()
{
    PlcVarValue** values = nullptr;
    RTS_UI32 count = 0;
    const bool entered = QuorvinCycEnterVarAccess(m_client.get(), m_list) != 0;
    const QuorvinResult result = QuorvinCycReadVars(m_client.get(), m_list, &values, &count);
    if (entered)
        QuorvinCycLeaveVarAccess(m_client.get(), m_list);

    if (result == RESULT_OK)
    {
        m_sincePoll.Restart();
        return NotifySectors(count > 0 ? TLX_OK : StateCode(m_client.get()), count);
    }
    DeleteList();
    const bool listFailed = result == RESULT_INVALID_CYCLIST || result == RESULT_NO_DATA;
    NotifySectors(listFailed ? TLX_LIST_FAILED : StateCode(m_client.get()));
}

void SymbolLink::DeleteList()
{
    std::unique_lock lock(m_mutex);
    void* list = std::exchange(m_list, nullptr);
    lock.unlock();
    if (list != nullptr)
        QuorvinCycDeleteVarList(m_client.get(), list);
}

void SymbolLink::NotifySectors(TlxResult code, RTS_UI32 valueCount) const
{
    for (const SymbolSector& sector : m_sectors)
        m_settings.Notify(sector.callback, code, &sector.record, valueCount);
}

} // namespace quorvin::agent
