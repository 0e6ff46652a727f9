#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "quorvin/Quorvin.h"
#include "support/Sync.h"

namespace quorvin
{

/// The synchronous reads whose values the host has not yet released. Each keeps its device object alive, which owns
/// those values. Destroyed when all threads of the connection have ended, while its log is still open.
class ReadHandles
{
public:
    struct Read
    {
        std::shared_ptr<CPLCComBase> device;
        bool stale = false; ///< its channel has been closed since
    };

    ReadHandles() = default;
    ReadHandles(const ReadHandles&) = delete;
    ReadHandles& operator=(const ReadHandles&) = delete;
    ~ReadHandles();

    /// False without memory.
    bool Add(PlcVarListHandle handle, std::shared_ptr<CPLCComBase> device) noexcept;
    std::optional<Read> Take(PlcVarListHandle handle);
    bool IsStale(PlcVarListHandle handle) const;

    /// The present handles will mean nothing to the PLC any more. Called under the online-access lock, before the
    /// device logs out, deletes its symbols and closes.
    void OnChannelClosing();

    /// Frees the values without a word to the PLC.
    static void DeleteLocally(CPLCComBase& device, PlcVarListHandle handle) noexcept;

private:
    mutable Mutex m_mutex;
    std::unordered_map<PlcVarListHandle, Read> m_reads;
};

} // namespace quorvin
