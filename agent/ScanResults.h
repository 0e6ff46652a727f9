#pragma once

#include <optional>

#include "quorvin/Callback.h"
#include "quorvin/Node.h"
#include "quorvin/Results.h"
#include "support/Sync.h"

/// Prints what a scan finds, and keeps it in the process-wide table that CorvaneHandlerGetScanResult reads.
class CPlcScanNetworkCallback : public CQuorvinCallback
{
public:
    /// Empties the table.
    CPlcScanNetworkCallback();

    RTS_I32 Notify(CQuorvin* pHandler, QuorvinNotifyKind ulKind, RTS_UINTPTR ulData) override;

    /// Returns the result of the final record, which is RESULT_TIMEOUT at a normal end.
    QuorvinResult WaitForEnd();

private:
    void End(const NodeInfoRecord& last);

    Mutex m_mutex;
    Condition m_ended;
    std::optional<QuorvinResult> m_finalResult;
};
