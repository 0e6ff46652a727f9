#pragma once

#include <optional>
#include <string>

#include "arti/symbols/SymCall.h"
#include "arti/varlists/ReadValues.h"
#include "support/Sync.h"

/// A selection of a channel's variables, with the messages that read and write it. It keeps what it needs of its
/// symbols, and may outlive both them and the channel. Operations that give false have stored the last error.
struct SymARTIVarList
{
    using SymCall = quorvin::arti::SymCall;

    /// The indices are in the record's table.
    SymARTIVarList(std::shared_ptr<quorvin::arti::SymChannelRecord> record, std::span<const RTS_UI32> indices);

    /// Null, with SYMARTI_BAD_COMM, unless the handle is a list of the call's open channel.
    static std::shared_ptr<SymARTIVarList> Find(const SymCall& call, SymARTIVarList* handle);

    /// Builds the messages for the mode. The pairs may be null.
    RTS_I32 Prepare(const SymARTISizedValue* pairs, RTS_UI32 mode, RTS_UI32 flags);

    /// Ends the list's transfers and takes it out of its channel's record.
    void Detach();

    RTS_UI32 Count() const { return static_cast<RTS_UI32>(m_variables.size()); }
    bool IsOn(const SymCall& call) const { return m_record == call.Record() && !IsOrphan(); }
    bool IsOrphan() const { return m_record->closed; }
    bool IsWritable() const { return !m_writeMessages.empty(); }
    bool HasReducedSizes() const { return m_hasReducedSizes; }

    /// The variable's entry in the channel's present table; null when its index no longer names it.
    const SymARTISymbolDesc* SymbolOf(size_t variable) const;

    /// Values change only under the list's own lock, and under the outer one unless that is RTS_INVALID_HANDLE.
    RecursiveMutex& ValueLock() { return m_valueLock; }
    void SetOuterValueLock(RTS_HANDLE semaphore) { m_outerValueLock = semaphore; }

    bool StartRead(const SymCall& call, ARTICallFlags callFlags, RTS_UI32 timeout, RTS_UI32 flags);
    bool FinishRead(const SymCall& call, RTS_UI32 timeout);
    bool GetValues(const SymCall& call, SymARTIValue**& values, RTS_UI32& count);

    bool StartWrite(const SymCall& call, ARTICallFlags callFlags, RTS_UI32 timeout, const RTS_UI8* const* values,
                    RTS_UI32 flags);

    /// What becomes of a write whose answer is not there yet.
    enum class Unanswered
    {
        Fails,
        StaysActive,
    };

    /// Evaluates the answers and sends the remaining messages; true when the whole write has succeeded.
    bool FinishWrite(const SymCall& call, Unanswered unanswered);

private:
    struct Source
    {
        RTS_UI32 index;
        std::string name;
    };

    RTS_I32 ReduceSizes(std::span<const SymARTISizedValue> pairs);
    bool Send(const SymCall& call, quorvin::arti::Transfer& transfer, const quorvin::arti::Message& message,
              ARTICallFlags callFlags, RTS_UI32 timeout);
    bool StoreReadAnswer(const SymCall& call);
    RTS_I32 FillWriteMessages(const RTS_UI8* const* values, RTS_UI32 flags);
    bool VarSendWriteVarList(const SymCall& call, ARTICallFlags callFlags);
    bool VarUpdateWriteValues(const SymCall& call, Unanswered unanswered);

    std::shared_ptr<quorvin::arti::SymChannelRecord> m_record;
    std::endian m_order;
    std::vector<Source> m_sources;
    std::vector<quorvin::arti::Variable> m_variables;

    std::vector<quorvin::arti::Message> m_readMessages;
    size_t m_currentRead = 0; ///< the message whose answer comes next
    std::optional<quorvin::arti::ReadValues> m_values;
    RecursiveMutex m_valueLock;
    RTS_HANDLE m_outerValueLock = RTS_INVALID_HANDLE;

    std::vector<quorvin::arti::Message> m_writeMessages;
    size_t m_currentWrite = 0;
    bool m_hasReducedSizes = false;
    RTS_UI32 m_writeTimeout = 0;
    RTS_I32 m_writeResult = SYMARTI_WRITE_FAILED; ///< until the PLC has accepted the last message
};
