#pragma once

#include "arti/links/ARTIDrvBase.h"

namespace quorvin::arti
{

/// What both level-2 protocols share: messages travel in numbered blocks, which the other side acknowledges.
class BlockDriver : public ARTIDrvBase
{
public:
    using ARTIDrvBase::ARTIDrvBase;

protected:
    /// Acknowledging this block number ends a message.
    static constexpr RTS_UI16 kEndOfMessage = 0;
    static constexpr RTS_UI16 kFirstBlock = 1;

    struct Block
    {
        ByteView data;
        RTS_UI16 number;
        bool last;
    };

    enum class Answer
    {
        Ack,
        Nak
    };

    enum class Received
    {
        Block,
        LastBlock,
        Nak, ///< the peer asks for our last frame again
        Garbage,
        TooLarge
    };

    virtual bool SendBlock(const Block& block, std::endian order) = 0;

    /// Appends the data of a good block to the reply.
    virtual Received ReceiveBlock(std::vector<std::byte>& reply, RTS_UI16 number, std::endian order) = 0;
    virtual bool SendAck(Answer answer, RTS_UI16 number, std::endian order) = 0;
    virtual bool ReceiveAck(RTS_UI16 number, std::endian order) = 0;

    /// The size of the next block of a request.
    virtual size_t NextBlockSize() const = 0;

    /// One attempt to get a block of a request across.
    virtual bool DeliverBlock(const Block& block, std::endian order) = 0;

    /// The last block, or nothing on failure. An empty request is not sent at all.
    std::optional<Block> SendRequest(const Request& request);

    /// `repeat` answers the peer's NAK while it is to send the given block, and returns false to give up.
    ARTIResult ReceiveReply(std::vector<std::byte>& reply, std::endian order,
                            const std::function<bool(RTS_UI16 number)>& repeat);

    /// What ReceiveBlock has to say when ReceiveData has failed.
    static Received FailureOf(ARTIResult result)
    {
        return result == ARTI_ERR_MEMORYFATAL ? Received::TooLarge : Received::Garbage;
    }

    /// Sends an acknowledgement; a NAK only after the rest of the bad block has had time to arrive.
    bool SendAnswer(Answer answer, ByteView frame);

private:
    /// Whether a failure, the given one in a row, is answered. A link that goes on after a failed request leaves the
    /// failure that ends a request unanswered, since the peer's answer to it would pass for the next request's reply.
    bool AnswersFailure(int failures) const { return failures < kAttempts || !SurvivesFailure(); }
};

} // namespace quorvin::arti
