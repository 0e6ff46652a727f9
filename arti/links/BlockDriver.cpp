#include "arti/links/BlockDriver.h"

#include <algorithm>

namespace quorvin::arti
{
namespace
{

constexpr RTS_UI32 kNakDelayMs = 200;

} // namespace

std::optional<BlockDriver::Block> BlockDriver::SendRequest(const Request& request)
{
    Block block{.number = kFirstBlock, .last = true};
    int failures = 0;
    for (ByteView rest = request.data; !rest.empty();)
    {
        if (failures == kAttempts || Stopping())
            return std::nullopt;
        block.data = rest.first(std::min(NextBlockSize(), rest.size()));
        block.last = block.data.size() == rest.size();
        if (!DeliverBlock(block, request.order))
        {
            ++failures;
            continue;
        }

        failures = 0;
        rest = rest.subspan(block.data.size());
        if (!request.synchronous && block.data.size() != request.data.size())
            ReportProgress(request.data.size() - rest.size());
        if (!block.last)
            ++block.number;
    }
    return block;
}

ARTIResult BlockDriver::ReceiveReply(std::vector<std::byte>& reply, std::endian order,
                                     const std::function<bool(RTS_UI16 number)>& repeat)
{
    RTS_UI16 number = kFirstBlock;
    for (int failures = 0; failures < kAttempts && !Stopping();)
    {
        switch (ReceiveBlock(reply, number, order))
        {
        case Received::Block:
            SendAck(Answer::Ack, number++, order);
            failures = 0;
            break;
        case Received::LastBlock:
            SendAck(Answer::Ack, number, order);
            return ReceiveAck(kEndOfMessage, order) ? ARTI_OK : ARTI_ERR_COMMFATAL;
        case Received::Nak:
            if (AnswersFailure(++failures) && !repeat(number))
                return ARTI_ERR_COMMFATAL;
            break;
        case Received::Garbage:
            if (AnswersFailure(++failures))
                SendAck(Answer::Nak, number, order);
            break;
        case Received::TooLarge:
            return ARTI_ERR_MEMORYFATAL;
        }
    }
    return ARTI_ERR_COMMFATAL;
}

bool BlockDriver::SendAnswer(Answer answer, ByteView frame)
{
    if (answer == Answer::Nak)
        Pause(kNakDelayMs);
    FlushInput();
    return SendWhole(frame);
}

} // namespace quorvin::arti
