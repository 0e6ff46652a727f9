#include "arti/varlists/VarList.h"

#include <algorithm>
#include <utility>

#include "Components/SysSem/SysSem.h"
#include "support/DirectAddress.h"

using namespace quorvin::arti;

SymARTIVarList::SymARTIVarList(std::shared_ptr<SymChannelRecord> record, std::span<const RTS_UI32> indices)
    : m_record(std::move(record)), m_order(m_record->order)
{
    for (const RTS_UI32 index : indices)
    {
        const SymARTISymbolDesc& symbol = m_record->symbols.Symbols()[index];
        m_sources.push_back({index, symbol.pszName});
        m_variables.push_back(VariableOf(symbol));
    }
}

std::shared_ptr<SymARTIVarList> SymARTIVarList::Find(const SymCall& call, SymARTIVarList* handle)
{
    std::shared_ptr<SymARTIVarList> list = call.Manager().Lists().Find(handle);
    if (list == nullptr || !list->IsOn(call))
        return call.Fail(SYMARTI_BAD_COMM, nullptr);
    return list;
}

RTS_I32 SymARTIVarList::Prepare(const SymARTISizedValue* pairs, RTS_UI32 mode, RTS_UI32 flags)
{
    const MessageFormat format{m_record->bufferSize, m_order, m_record->projectId};
    if ((mode & SYMARTI_MODE_READ) != 0)
    {
        const bool consistent = (flags & CF_READ_CONSISTENCE) != 0;
        if (const RTS_I32 result = BuildMessages(Direction::Read, m_variables, format, consistent, m_readMessages);
            result != ARTI_OK)
            return result;
        m_values.emplace(m_variables, m_order);
    }
    if ((mode & SYMARTI_MODE_WRITE) == 0)
        return ARTI_OK;
    if (const RTS_I32 result = pairs != nullptr ? ReduceSizes({pairs, Count()}) : ARTI_OK; result != ARTI_OK)
        return result;
    return BuildMessages(Direction::Write, m_variables, format, (flags & CF_WRITE_CONSISTENCE) != 0, m_writeMessages);
}

RTS_I32 SymARTIVarList::ReduceSizes(std::span<const SymARTISizedValue> pairs)
{
    m_hasReducedSizes = true;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        Variable& variable = m_variables[i];
        const RTS_UI32 size = pairs[i].ulSize;
        if (size >= variable.size || ParseDirectAddress(m_sources[i].name))
            continue;
        if (size == 0)
            return SYMARTI_BAD_COMM;
        if (variable.swapSize != 0 && size % variable.swapSize != 0)
            return SYMARTI_SIZE_MISMATCH;
        variable.writeSize = size;
    }
    return ARTI_OK;
}

void SymARTIVarList::Detach()
{
    for (Transfer* transfer : {&m_record->read, &m_record->write})
    {
        if (transfer->list == this)
        {
            transfer->list = nullptr;
            transfer->active = false;
        }
    }
    if (m_record->lastWriteList == this)
        m_record->lastWriteList = nullptr;
}

const SymARTISymbolDesc* SymARTIVarList::SymbolOf(size_t variable) const
{
    const Source& source = m_sources[variable];
    const std::span<const SymARTISymbolDesc> symbols = m_record->symbols.Symbols();
    if (source.index >= symbols.size())
        return nullptr;

    // A host reads the value at the size that the entry gives.
    const SymARTISymbolDesc& symbol = symbols[source.index];
    return source.name == symbol.pszName && VariableOf(symbol).size == m_variables[variable].size ? &symbol : nullptr;
}

bool SymARTIVarList::Send(const SymCall& call, Transfer& transfer, const Message& message, ARTICallFlags callFlags,
                          RTS_UI32 timeout)
{
    transfer.list = nullptr;
    transfer.active = false;
    if (!call.Check(m_record->CollectDueAnswers(timeout)))
        return false;
    if (m_record->checkProject && !call.RequireUnchanged(call.CheckProject(timeout)))
        return false;
    if (!call.Check(transfer.exchange.Send(call.Channel(), message.request, message.answerSize,
                                           m_record->WithByteOrder(callFlags), timeout)))
        return false;
    transfer.list = this;
    transfer.active = true;
    return true;
}

bool SymARTIVarList::StartRead(const SymCall& call, ARTICallFlags callFlags, RTS_UI32 timeout, RTS_UI32 flags)
{
    if (!m_values)
        return call.Fail(SYMARTI_BAD_COMM);
    if (m_record->read.active)
        return call.Fail(SYMARTI_BUSY);
    if ((flags & CF_READ_CONSISTENCE) != 0 && m_readMessages.size() > 1)
        return call.Fail(SYMARTI_READ_SPLIT);
    m_currentRead = 0;
    return Send(call, m_record->read, m_readMessages.front(), callFlags, timeout);
}

bool SymARTIVarList::StoreReadAnswer(const SymCall& call)
{
    // What may be waiting is for another list.
    Transfer& read = m_record->read;
    if (read.list != this)
        return call.Fail(ARTI_ERR_NO_REPLY);

    ByteView answer;
    RTS_I32 result = read.exchange.Receive(call.Channel(), answer);
    if (result == ARTI_OK)
    {
        const SysSemGuard outerLock(m_outerValueLock);
        const std::lock_guard lock(m_valueLock);
        result = m_values->Store(m_readMessages[m_currentRead], answer);
    }
    if (result != ARTI_OK || ++m_currentRead == m_readMessages.size())
        read.active = false;
    return call.Check(result);
}

bool SymARTIVarList::FinishRead(const SymCall& call, RTS_UI32 timeout)
{
    Transfer& read = m_record->read;
    while (read.active)
    {
        if (!read.exchange.HasAnswerComing() &&
            !Send(call, read, m_readMessages[m_currentRead], ARTI_SYNCHRONOUS, timeout))
            return false;
        if (!StoreReadAnswer(call))
            return false;
    }
    return true;
}

bool SymARTIVarList::GetValues(const SymCall& call, SymARTIValue**& values, RTS_UI32& count)
{
    if (!m_values)
        return call.Fail(SYMARTI_BAD_COMM);
    if (m_currentRead < m_readMessages.size() && !StoreReadAnswer(call))
        return false;
    values = m_values->Array();

    // All variables are complete up to the first one that a later message still has a part of.
    count = m_currentRead < m_readMessages.size() ? m_readMessages[m_currentRead].parts.front().variable : Count();
    return true;
}

RTS_I32 SymARTIVarList::FillWriteMessages(const RTS_UI8* const* values, RTS_UI32 flags)
{
    if (!IsWritable() || std::count(values, values + Count(), nullptr) != 0)
        return SYMARTI_BAD_COMM;
    if ((flags & CF_WRITE_CONSISTENCE) != 0 && m_writeMessages.size() > 1)
        return SYMARTI_WRITE_SPLIT;
    if (!std::ranges::all_of(m_variables, &Variable::writable))
        return SYMARTI_WRITE_FAILED;
    for (Message& message : m_writeMessages)
    {
        if (const RTS_I32 result = FillWriteMessage(message, m_variables, values, m_order); result != ARTI_OK)
            return result;
    }
    return ARTI_OK;
}

bool SymARTIVarList::StartWrite(const SymCall& call, ARTICallFlags callFlags, RTS_UI32 timeout,
                                const RTS_UI8* const* values, RTS_UI32 flags)
{
    if (m_record->write.active)
    {
        call.TraceFailure("      SymARTISendWriteVarListMP(): active handle");
        return call.Fail(SYMARTI_BUSY);
    }

    // From here on, the success of an earlier write must not pass for the outcome of this one.
    m_record->lastWriteList = this;
    m_writeResult = SYMARTI_WRITE_FAILED;
    if (!call.Check(FillWriteMessages(values, flags)))
        return false;
    m_currentWrite = 0;
    m_writeTimeout = timeout;
    return VarSendWriteVarList(call, callFlags) ||
           call.TraceFailure("      SymARTISendWriteVarListMP(): -> VarSendWriteVarList() failed");
}

bool SymARTIVarList::VarSendWriteVarList(const SymCall& call, ARTICallFlags callFlags)
{
    return Send(call, m_record->write, m_writeMessages[m_currentWrite], callFlags, m_writeTimeout);
}

bool SymARTIVarList::VarUpdateWriteValues(const SymCall& call, Unanswered unanswered)
{
    Transfer& write = m_record->write;
    ByteView answer;
    RTS_I32 result = write.exchange.Receive(call.Channel(), answer);
    if (Exchange::IsNotYet(result) && unanswered == Unanswered::StaysActive)
        return call.Fail(result);
    if (result == ARTI_OK)
        result = EvaluateStatus(answer, m_order, SYMARTI_WRITE_FAILED);

    if (result != ARTI_OK || ++m_currentWrite == m_writeMessages.size())
    {
        write.active = false;
        m_writeResult = result == ARTI_OK || result == SYMARTI_SYMBOLS_CHANGED ? result : SYMARTI_WRITE_FAILED;
    }
    return call.Check(result);
}

bool SymARTIVarList::FinishWrite(const SymCall& call, Unanswered unanswered)
{
    const Transfer& write = m_record->write;
    while (write.active)
    {
        if (!VarUpdateWriteValues(call, unanswered))
            return call.TraceFailure("         SymARTIUpdateWriteVarListBlocks(): -> VarUpdateWriteValues() failed");
        if (write.active && !VarSendWriteVarList(call, ARTI_SYNCHRONOUS))
            return call.TraceFailure("         SymARTIUpdateWriteVarListBlocks(): -> VarSendWriteVarList() failed");
    }
    return call.Check(m_writeResult);
}
