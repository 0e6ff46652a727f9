#include "arti/symbols/ChannelRecord.h"

#include <algorithm>
#include <utility>

#include "Components/SysTask/SysTask.h"
#include "support/Sync.h"

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kPollMs = 1;

} // namespace

ARTIResult Exchange::Send(ARTIChannel channel, ByteView request, size_t answerSize, ARTICallFlags flags,
                          RTS_UI32 timeout)
{
    m_state = State::Idle;
    m_answer.resize(answerSize);
    const ARTIResult result =
        ARTISendData(channel, request.data(), static_cast<RTS_I32>(request.size()), flags, timeout);
    if (result >= ARTI_OK)
        m_state = State::Due;
    return result;
}

ARTIResult Exchange::Fetch(ARTIChannel channel)
{
    const RTS_I32 size = ARTIGetValues(channel, m_answer.data(), static_cast<RTS_I32>(m_answer.size()));
    if (IsNotYet(size))
        return size;

    // A reply of the wrong size would otherwise stand in the way of all later ones.
    if (size == ARTI_ERR_REPLY_SIZE)
        ARTIReleaseMessage(channel);
    m_answer.resize(static_cast<size_t>(std::max(size, 0)));
    m_result = std::min<ARTIResult>(size, ARTI_OK);
    m_state = State::Collected;
    return ARTI_OK;
}

ARTIResult Exchange::Receive(ARTIChannel channel, ByteView& answer)
{
    if (m_state == State::Idle)
        return ARTI_ERR_NO_REPLY;
    if (const ARTIResult result = m_state == State::Due ? Fetch(channel) : ARTI_OK; result != ARTI_OK)
        return result;
    m_state = State::Idle;
    answer = m_answer;
    return m_result;
}

ARTIResult Exchange::Collect(ARTIChannel channel, RTS_UI32 timeout)
{
    const Deadline deadline(timeout);
    while (m_state == State::Due && Fetch(channel) != ARTI_OK)
    {
        if (ARTIStatusRecord progress{}; ARTIGetNotification(channel, &progress, 1) == ARTI_OK)
            continue;
        if (ARTIGetState(channel) == ARTI_STATE_IDLE)
        {
            // The host has taken the answer itself.
            m_result = ARTI_ERR_FAILED;
            m_state = State::Collected;
        }
        else if (deadline.Passed())
            return ARTI_ERR_BUSY;
        else
            SysTaskWaitSleep(RTS_INVALID_HANDLE, kPollMs);
    }
    return ARTI_OK;
}

void SymChannelRecord::SetSymbols(SymbolTable table)
{
    symbols = std::move(table);
    projectId = symbols.ProjectId();
    browsePosition = 0;
}

ARTIResult SymChannelRecord::CollectDueAnswers(RTS_UI32 timeout)
{
    const ARTIResult result = read.exchange.Collect(channel, timeout);
    return result != ARTI_OK ? result : write.exchange.Collect(channel, timeout);
}

ARTIResult SymChannelRecord::ReadIdentity(RTS_UI32 timeout, RTS_UI32& plcProjectId, std::span<char> name)
{
    ARTIResult result = CollectDueAnswers(timeout);
    if (result >= ARTI_OK)
        result = ARTIGetIdentity(channel, WithByteOrder(ARTI_SYNCHRONOUS), timeout);
    if (result >= ARTI_OK)
        result = ARTIResultGetIdentityEx(channel, &plcProjectId, name.data(), static_cast<RTS_I32>(name.size()));
    return result;
}

} // namespace quorvin::arti
