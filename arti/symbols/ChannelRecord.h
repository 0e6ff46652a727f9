#pragma once

#include <atomic>
#include <bit>
#include <vector>

#include "arti/symbols/SymbolTable.h"
#include "quorvin/SymArti.h"
#include "support/Bytes.h"

namespace quorvin::arti
{

/// The latest request of a channel in one direction, and its answer. Answers do not say which request they belong to,
/// so one that is due is collected here before anything else is sent, even when nobody wants it any more.
class Exchange
{
public:
    ARTIResult Send(ARTIChannel channel, ByteView request, size_t answerSize, ARTICallFlags flags, RTS_UI32 timeout);

    bool HasAnswerComing() const { return m_state != State::Idle; }

    /// Hands the answer out once, without waiting; it lasts until the next Send.
    ARTIResult Receive(ARTIChannel channel, ByteView& answer);

    /// Waits for an answer that is due, and keeps it for Receive.
    ARTIResult Collect(ARTIChannel channel, RTS_UI32 timeout);

    /// Whether Receive may still succeed later after this result.
    static bool IsNotYet(ARTIResult result) { return result == ARTI_ERR_NO_REPLY || result == ARTI_ERR_WRONG_KIND; }

private:
    enum class State
    {
        Idle,
        Due,
        Collected,
    };

    ARTIResult Fetch(ARTIChannel channel);

    State m_state = State::Idle;
    std::vector<std::byte> m_answer;
    ARTIResult m_result = ARTI_OK;
};

/// The read or the write of a channel.
struct Transfer
{
    SymARTIVarList* list = nullptr; ///< whose message went out last
    bool active = false;            ///< that list is under way, and no other may start
    Exchange exchange;
};

/// What the symbolic interface knows of an open channel. Only `closed` is for other threads than the channel's user.
struct SymChannelRecord
{
    ARTIChannel channel = SYMARTI_NO_CHANNEL;
    std::endian order = std::endian::little;
    bool checkProject = true; ///< before every message of a list
    bool adoptProjectChanges = false;
    bool logging = false;
    std::atomic<bool> closed = false;
    RTS_I32 bufferSize = 0;
    RTS_UI32 projectId = 0;
    RTS_UI32 browsePosition = 0;
    SymbolTable symbols;
    Transfer read;
    Transfer write;
    SymARTIVarList* lastWriteList = nullptr; ///< for SymARTIWriteResult

    ARTICallFlags WithByteOrder(ARTICallFlags flags) const
    {
        return order == std::endian::big ? flags | ARTI_MOTOROLA : flags;
    }

    void SetSymbols(SymbolTable table);

    /// Makes way for a new request.
    ARTIResult CollectDueAnswers(RTS_UI32 timeout);

    /// Asks the PLC for its project; the name buffer may be empty.
    ARTIResult ReadIdentity(RTS_UI32 timeout, RTS_UI32& plcProjectId, std::span<char> name = {});
};

} // namespace quorvin::arti
