// What every SymARTI function needs: the manager, its channel's record, the last error and the traces.
#pragma once

#include <type_traits>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpLog/CmpLog.h"
#include "arti/symbols/SymbolTableMan.h"

namespace quorvin::arti
{

class SymCall
{
public:
    SymCall(SymbolTableMan& manager, ARTIChannel channel)
        : m_manager(manager), m_channel(channel), m_record(manager.GetSymbolList(channel))
    {
    }

    SymbolTableMan& Manager() const { return m_manager; }
    ARTIChannel Channel() const { return m_channel; }

    /// Null for a channel that was not opened through this interface.
    const std::shared_ptr<SymChannelRecord>& Record() const { return m_record; }

    /// Record, with SYMARTI_NO_SYMBOLS as the last error when there is none.
    SymChannelRecord* RequireRecord() const { return m_record ? m_record.get() : Fail(SYMARTI_NO_SYMBOLS, nullptr); }

    /// Stores the last error and gives what the function is to return.
    template <typename Result = bool>
    Result Fail(RTS_I32 error, Result result = {}) const
    {
        SymARTISetLastError(m_channel, error);
        return result;
    }

    /// Whether the result is no error; else it becomes the last one.
    bool Check(RTS_I32 result) const { return result >= ARTI_OK || Fail(result); }

    /// One of SYMARTI_SDD_*, for a channel that has a record.
    RTS_UI8 CheckProject(RTS_UI32 timeout) const;

    /// Whether an answer of CheckProject lets lists go on; if not, the last error says why.
    bool RequireUnchanged(RTS_UI8 projectState) const;

    /// Whatever the channel's switch says.
    template <typename... Args>
    void Log(RTS_UI32 logClass, const char* format, Args... args) const
    {
        if (const RTS_HANDLE logger = m_manager.Logger(); logger != RTS_INVALID_HANDLE)
            LogAdd(logger, CMPID_CmpQuorvin, logClass, ERR_OK, 0, format, args...);
    }

    template <typename... Args>
    void Trace(const char* format, Args... args) const
    {
        if (IsTraced())
            Log(LOG_DEBUG, format, args...);
    }

    /// Gives false.
    template <typename... Args>
    bool TraceFailure(const char* format, Args... args) const
    {
        if (IsTraced())
            Log(LOG_ERROR, format, args...);
        return false;
    }

private:
    /// A missing record is worth a trace too, and has no switch to forbid it.
    bool IsTraced() const { return m_record == nullptr || m_record->logging; }

    SymbolTableMan& m_manager;
    ARTIChannel m_channel;
    std::shared_ptr<SymChannelRecord> m_record;
};

/// The frame of an exported function: gives what `body(call)` returns, or `failure` without a manager or memory.
template <typename Body, typename Result = std::invoke_result_t<Body, const SymCall&>>
Result RunSymCall(ARTIChannel channel, Body&& body, std::type_identity_t<Result> failure = {}) noexcept
{
    try
    {
        if (const std::shared_ptr<SymbolTableMan> manager = SymbolTableMan::Instance())
            return body(SymCall(*manager, channel));
        SymARTISetLastError(SYMARTI_NO_CHANNEL, SYMARTI_BAD_COMM);
    }
    catch (...)
    {
        SymARTISetLastError(channel, ARTI_ERR_MEMORYFATAL);
    }
    return failure;
}

} // namespace quorvin::arti
