#pragma once

#include <map>
#include <memory>
#include <vector>

#include "agent/Records.h"
#include "agent/Stopwatch.h"
#include "agent/Worker.h"
#include "support/Bytes.h"

namespace quorvin::agent
{

struct SymbolSector
{
    TlxRecord record;
    TlxSectorCallback callback;
    std::vector<std::string> symbols;
};

/// The symbol side of a data connection: a PLC client of its own, with one cyclic list of all symbols.
class SymbolLink
{
public:
    explicit SymbolLink(const ConnectionSettings& settings) : m_settings(settings) {}

    // While polling is stopped.
    TlxResult AddSector(SymbolSector sector) { return m_sectors.Add(std::move(sector)); }
    TlxResult DeleteSector(const char* name) { return m_sectors.Delete(name); }
    TlxResult AddSymbol(const char* sectorName, const char* symbol);

    // For the host.
    const Sectors<SymbolSector>& GetSectors() const { return m_sectors; }

    /// `size` gets the value's size, also when the buffer is too small for it.
    TlxResult Read(const char* symbol, MutableByteView buffer, size_t& size);
    TlxResult Write(const char* symbol, const void* value, TlxWriteCallback callback);

    // For the symbol thread.
    void Step();
    void RequestStop() { m_connectThread.RequestStop(); }
    void Stop();

private:
    /// A host's write keeps the client alive when polling stops meanwhile.
    using Client = std::shared_ptr<void>;

    /// What the PLC's symbol table says about each name of the list.
    using Sizes = std::vector<std::optional<RTS_UI32>>;

    void CreateClient();
    void Connect(void* client, Worker& thread);
    void Poll();
    bool LookUpSizes(Sizes& sizes) const;
    void DefineList(Sizes sizes);
    void ReadList();
    void DeleteList();
    TlxResult CopyValue(size_t entry, MutableByteView buffer, size_t& size) const;
    void NotifySectors(TlxResult code, RTS_UI32 valueCount = 0) const;

    const ConnectionSettings& m_settings;
    Sectors<SymbolSector> m_sectors;

    // Shared with the host's threads. The symbol thread takes the lock only to change them.
    Mutex m_mutex;
    std::vector<std::string> m_names;                     // the list's entries; a name may occur twice
    std::map<std::string, size_t, std::less<>> m_entryOf; // the first entry of each name
    Client m_client;
    void* m_list = nullptr;
    Sizes m_sizes;

    // The symbol thread's own.
    bool m_connected = false; // the client has been running once; from then on it reconnects by itself
    Stopwatch m_sinceConnect;
    Stopwatch m_sincePoll;
    Stopwatch m_sinceCheck;
    Stopwatch m_sinceListAttempt;
    Worker m_connectThread;
};

} // namespace quorvin::agent
