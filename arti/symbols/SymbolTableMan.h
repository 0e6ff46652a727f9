#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "arti/symbols/ChannelRecord.h"
#include "support/HandleTable.h"
#include "support/Sync.h"

namespace quorvin::arti
{

/// Owns all that the symbolic interface hands out, from the start of the runtime to its stop. For any thread; no lock
/// is held while a PLC is waited for.
class SymbolTableMan
{
public:
    SymbolTableMan() = default;
    SymbolTableMan(const SymbolTableMan&) = delete;
    SymbolTableMan& operator=(const SymbolTableMan&) = delete;
    ~SymbolTableMan();

    /// Null while the runtime does not run.
    static std::shared_ptr<SymbolTableMan> Instance();

    /// The channel's record, or null.
    std::shared_ptr<SymChannelRecord> GetSymbolList(ARTIChannel channel);

    /// A fresh record in place of any that an earlier channel of that number has left; null when there can be none.
    std::shared_ptr<SymChannelRecord> AddRecord(ARTIChannel channel);
    void RemoveRecord(ARTIChannel channel);

    /// RTS_INVALID_HANDLE for none.
    RTS_HANDLE Logger() const { return m_logger; }

    /// Borrows the logger. RTS_INVALID_HANDLE keeps the present one, or creates one when there is none.
    void SetLogger(RTS_HANDLE logger);

    std::optional<std::string> SymbolFilePath();
    void SetSymbolFilePath(const char* path);

    HandleTable<SymbolTable>& OfflineTables() { return m_offlineTables; }
    HandleTable<SymARTIVarList>& Lists() { return m_lists; }

private:
    Mutex m_mutex;
    std::unordered_map<ARTIChannel, std::shared_ptr<SymChannelRecord>> m_records;
    std::optional<std::string> m_symbolFilePath;
    std::atomic<RTS_HANDLE> m_logger = RTS_INVALID_HANDLE;
    std::atomic<RTS_HANDLE> m_ownLogger = RTS_INVALID_HANDLE;
    HandleTable<SymbolTable> m_offlineTables;
    HandleTable<SymARTIVarList> m_lists;
};

} // namespace quorvin::arti
