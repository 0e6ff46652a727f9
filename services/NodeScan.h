#pragma once

#include <optional>
#include <span>

#include "quorvin/Node.h"
#include "quorvin/PLCComBase.h"
#include "support/Sync.h"

namespace quorvin::online
{

/// Hands the records of one network scan to the host. The host may delete the device during the final record, so that
/// one is held back until no thread has anything more to do with the device.
class NodeScan
{
public:
    /// Keeps the final record back. Make it the first local of a function, which then ends by delivering that record.
    class [[nodiscard]] Hold
    {
    public:
        explicit Hold(NodeScan& scan);
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

        /// The scan is over, with this in its final record.
        void End(PlcComResult result) const;

    private:
        NodeScan& m_scan;
    };

    /// Before any request is under way.
    void Start(void* context, PlcNodeFoundFunction callback);

    /// `node` lacks the texts of the two addresses.
    void Report(NodeInfoRecord node, std::span<const RTS_UI16> address, std::span<const RTS_UI16> parent) const;

private:
    void* m_context = nullptr;
    PlcNodeFoundFunction m_callback = nullptr;

    Mutex m_mutex;
    int m_holds = 0;
    std::optional<PlcComResult> m_end;
};

} // namespace quorvin::online
