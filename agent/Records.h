// What the host has declared, and the way back to its callbacks.
#pragma once

#include <list>
#include <string>

#include "quorvin/Agent.h"
#include "support/Scope.h"
#include "support/Text.h"

namespace quorvin::agent
{

/// Whether a text that must not be empty fits a field of that size.
inline bool IsName(const char* text, size_t fieldSize = TLX_NAME_SIZE)
{
    const std::string_view name = TextOrEmpty(text);
    return !name.empty() && name.size() < fieldSize;
}

inline TlxRecord RecordNamed(const char* name)
{
    TlxRecord record{};
    CopyText(record.name, name);
    return record;
}

struct ConnectionSettings
{
    /// Calls one of the host's callbacks, which may be null and may throw. No lock may be held.
    template <typename Callback, typename... Args>
    void Notify(Callback callback, Args... args) const
    {
        if (callback != nullptr)
            NoThrow([&] { callback(args..., user); });
    }

    void NotifyConnection(TlxResult code) const { Notify(onConnection, code, &record); }
    void NotifyDisconnected() const { Notify(onDisconnected, TLX_OK, &record); }

    TlxRecord record;
    std::string ipAddress;
    std::string userName;
    std::string password;
    RTS_UI32 pollingIntervalMs;
    RTS_UI32 connectIntervalMs;
    RTS_UI32 responseTimeoutMs;
    TlxConnectionCallback onConnection;
    TlxConnectionCallback onDisconnected;
    void* user;
};

/// The sectors of one kind of a connection, in the order of their declaration. They never move, as the host sees their
/// addresses, and they change only while polling is stopped, so the polling threads walk them without a lock.
template <typename Sector>
class Sectors
{
public:
    auto begin() const { return m_sectors.begin(); }
    auto end() const { return m_sectors.end(); }
    bool Empty() const { return m_sectors.empty(); }
    size_t Size() const { return m_sectors.size(); }

    Sector* Find(std::string_view name)
    {
        const auto found = std::ranges::find_if(m_sectors, [&](const Sector& s) { return s.record.name == name; });
        return found != m_sectors.end() ? &*found : nullptr;
    }

    TlxResult Add(Sector sector)
    {
        if (Find(sector.record.name) != nullptr)
            return TLX_DUPLICATE_NAME;
        m_sectors.push_back(std::move(sector));
        return TLX_OK;
    }

    TlxResult Delete(std::string_view name)
    {
        return m_sectors.remove_if([&](const Sector& s) { return s.record.name == name; }) != 0 ? TLX_OK
                                                                                                : TLX_NOT_FOUND;
    }

private:
    std::list<Sector> m_sectors;
};

} // namespace quorvin::agent
