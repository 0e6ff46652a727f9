#include "Components/SysSocket/Adapters.h"

#include <algorithm>
#include <list>
#include <optional>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpEventMgr/ProvidedEvent.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysSocket/SocketOs.h"
#include "Components/SysTime/SysTime.h"
#include "support/Format.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/Sync.h"
#include "support/Text.h"

namespace os = sock::os;

namespace
{

constexpr char kSection[] = "SysSocket";
constexpr RTS_UI32 kRefreshIntervalMs = 5000;
constexpr int kQueryAttempts = 5;
constexpr RTS_UI32 kAdapterInfoVersion = 1;
constexpr RTS_UI16 kEventParameterId = 1;
constexpr RTS_UI16 kEventVersion = 1;

struct Entry
{
    SocketAdapterInfo info{};
    RTS_WCHAR name[kAdapterTextSize]{};
    RTS_WCHAR description[kAdapterTextSize]{};
    RTS_UI32 adapterIndex = 0;
    RTS_UI32 addressContext = 0;
    bool present = false;
};

/// Callers keep pointers to entries, so one that has disappeared is only marked.
using EntryList = std::list<Entry>;

Mutex g_mutex;
NeverDestroyed<EntryList> g_entries;
bool g_started = false;
bool g_built = false;
std::atomic<RTS_UI32> g_lastRefreshMs = 0;
constinit ProvidedEvent g_beforeChange(kEventBeforeAddressChange, CMPID_SysSocket);
constinit ProvidedEvent g_afterChange(kEventAfterAddressChange, CMPID_SysSocket);

std::u16string Widen(std::string_view text)
{
    const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return {bytes.begin(), bytes.end()};
}

std::string SettingKey(int number, const char* field)
{
    return Format("%s.%d.%s", "Adapter", number, field);
}

std::optional<std::u16string> ConfiguredName(int number)
{
    RTS_WCHAR name[kAdapterTextSize]{};
    RTS_I32 size = kAdapterTextSize;
    if (SettgGetWStringValue(kSection, SettingKey(number, "NameUnicode").c_str(), name, &size, u"") != ERR_FAILED)
        return name;
    if (const auto narrow = SettgFindString(kSection, SettingKey(number, "Name").c_str()))
        return Widen(*narrow);
    return std::nullopt;
}

bool SettingsAllowChange(std::u16string_view adapterName)
{
    for (int number = 0; const auto name = ConfiguredName(number); ++number)
    {
        if (*name == adapterName)
            return SettgIntOr(kSection, SettingKey(number, "EnableSetIpAndMask").c_str(), 0) == 1;
    }
    return false;
}

/// The adapter's name gives way to the suffix, so that its addresses keep different names.
std::u16string EntryName(const os::Adapter& adapter, size_t addressNumber)
{
    const std::u16string suffix = addressNumber > 0 ? Widen(":" + std::to_string(addressNumber)) : u"";
    return adapter.name.substr(0, kAdapterTextSize - 1 - suffix.size()) + suffix;
}

Entry& FindOrAddEntry(const std::u16string& name, const std::u16string& description)
{
    for (Entry& entry : *g_entries)
    {
        if (entry.name == name)
            return entry;
    }
    const RTS_UI32 flags = SettingsAllowChange(name) ? kAdapterChangeAllowed : 0;
    Entry& entry = g_entries->emplace_back();
    CopyText(entry.name, name);
    CopyText(entry.description, description);
    entry.info = {.size = sizeof(SocketAdapterInfo),
                  .version = kAdapterInfoVersion,
                  .id = static_cast<RTS_UI32>(g_entries->size() - 1),
                  .name = entry.name,
                  .description = entry.description,
                  .flags = flags};
    return entry;
}

/// Callers read the records without the lock, so nothing is written that has not changed.
template <typename Field>
void Update(Field& field, std::type_identity_t<Field> value)
{
    if (field != value)
        field = value;
}

void Fill(Entry& entry, const os::Adapter& adapter, size_t addressNumber)
{
    const os::AdapterAddress& address = adapter.addresses[addressNumber];
    SocketAdapterInfo& info = entry.info;
    for (size_t i = 0; i < std::size(info.mac); ++i)
        Update(info.mac[i], adapter.mac[i]);
    Update(info.type, adapter.type);
    Update(info.ip, address.ip);
    Update(info.mask, address.mask);
    Update(info.gateway, adapter.gateway);
    Update(info.flags, (info.flags & kAdapterChangeAllowed) | kAdapterAlwaysSet | (adapter.down ? kAdapterDown : 0) |
                           (adapter.dhcp ? kAdapterDhcp : 0) | (addressNumber > 0 ? kAdapterFurtherAddress : 0));
    entry.adapterIndex = adapter.index;
    entry.addressContext = address.context;
    entry.present = true;
}

void Merge(const std::vector<os::Adapter>& adapters)
{
    const std::lock_guard lock(g_mutex);
    if (!g_started)
        return;
    for (Entry& entry : *g_entries)
        entry.present = false;
    for (const os::Adapter& adapter : adapters)
    {
        for (size_t number = 0; number < adapter.addresses.size(); ++number)
            Fill(FindOrAddEntry(EntryName(adapter, number), adapter.description), adapter, number);
    }
    g_built = true;
}

void Refresh()
{
    g_lastRefreshMs = SysTimeGetMs();
    NoThrow([] {
        for (int attempt = 0; attempt < kQueryAttempts; ++attempt)
        {
            if (std::vector<os::Adapter> adapters; os::QueryAdapters(adapters))
                return Merge(adapters);
        }
    });
}

/// Locks the list, which is built first if no refresh has succeeded yet.
std::unique_lock<Mutex> LockList()
{
    std::unique_lock lock(g_mutex);
    if (g_started && !g_built)
    {
        const Unlocked unlocked(lock);
        Refresh();
    }
    return lock;
}

template <typename Predicate>
std::optional<Entry> CopyOfPresentEntry(Predicate matches)
{
    const auto lock = LockList();
    for (const Entry& entry : *g_entries)
    {
        if (entry.present && matches(entry))
            return entry;
    }
    return std::nullopt;
}

const SocketAdapterInfo* FirstPresent(EntryList::iterator from, RTS_RESULT* result, RTS_RESULT whenNone)
{
    const auto found = std::find_if(from, g_entries->end(), [](const Entry& entry) { return entry.present; });
    return found != g_entries->end() ? WithResult(&found->info, result) : WithResult(nullptr, result, whenNone);
}

RTS_RESULT ChangeAddress(std::u16string_view name, RTS_UI32 ip, RTS_UI32 mask)
{
    const auto entry = CopyOfPresentEntry([&](const Entry& candidate) { return candidate.name == name; });
    if (!entry)
        return ERR_NO_OBJECT;
    if ((entry->info.flags & kAdapterDhcp) != 0)
        return kAddressFromDhcp;

    const RTS_RESULT result =
        os::ReplaceAddress(entry->adapterIndex, {entry->info.ip, entry->info.mask, entry->addressContext}, ip, mask);
    Refresh(); // even a restored address has a new context
    return result;
}

} // namespace

void sock::StartAdapterList()
{
    {
        const std::lock_guard lock(g_mutex);
        g_started = true;
    }
    Refresh();
    g_beforeChange.Create();
    g_afterChange.Create();
}

void sock::RefreshAdapterListWhenDue()
{
    if (SysTimeGetMs() - g_lastRefreshMs >= kRefreshIntervalMs)
        Refresh();
}

void sock::StopAdapterList()
{
    g_beforeChange.Delete();
    g_afterChange.Delete();
    const std::lock_guard lock(g_mutex);
    g_entries->clear();
    g_started = false;
    g_built = false;
}

const SocketAdapterInfo* SysSockGetFirstAdapterInfo(RTS_RESULT* result)
{
    const auto lock = LockList();
    return FirstPresent(g_entries->begin(), result, g_started ? ERR_FAILED : ERR_NOT_INITIALIZED);
}

const SocketAdapterInfo* SysSockGetNextAdapterInfo(const SocketAdapterInfo* previous, RTS_RESULT* result)
{
    const auto lock = LockList();
    const auto found =
        std::find_if(g_entries->begin(), g_entries->end(), [&](const Entry& entry) { return &entry.info == previous; });
    if (found == g_entries->end())
        return WithResult(nullptr, result, ERR_PARAMETER);
    return FirstPresent(std::next(found), result, ERR_END_OF_LIST);
}

RTS_RESULT SysSockGetSubnetMask(const char* ipText, char* maskText, RTS_I32 size)
{
    RTS_UI32 ip = kIpAny;
    if (maskText == nullptr || size <= 0 || SysSockInetAddr(ipText, &ip) != ERR_OK)
        return ERR_PARAMETER;
    const auto entry = CopyOfPresentEntry([ip](const Entry& candidate) { return candidate.info.ip == ip; });
    return entry ? SysSockInetNtoa(&entry->info.mask, maskText, size) : ERR_FAILED;
}

RTS_RESULT SysSockSetIpAddressAndNetMask(const RTS_WCHAR* adapterName, const RTS_UI32* ip, const RTS_UI32* mask)
{
    if (adapterName == nullptr || ip == nullptr || mask == nullptr)
        return ERR_PARAMETER;

    const bool allowed = NoThrow(false, [&] { return SettingsAllowChange(adapterName); });
    AddressChangeEvent event{adapterName, ip, mask, allowed ? ERR_OK : ERR_NO_ACCESS};
    g_beforeChange.Post(kEventParameterId, kEventVersion, &event);
    if (event.result == ERR_OK)
        event.result = ChangeAddress(adapterName, *ip, *mask);
    else if (event.result == kAddressChangeHandled)
        event.result = ERR_OK;

    const RTS_RESULT result = event.result;
    g_afterChange.Post(kEventParameterId, kEventVersion, &event);
    return result;
}
