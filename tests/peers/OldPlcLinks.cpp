/*
 * Plays the controller's part in exchanges of a request and its reply. Level 4 passes whole
 * messages behind a length, while the other links share BlockLink, which collects request blocks,
 * runs the request through the session's execute and sends the reply one block per
 * acknowledgement. The classes derived from it translate between bytes and Frame. Serving runs on
 * the calling thread until a read yields nothing or a frame cannot be followed, and the session's
 * strikes decides where a block link misbehaves.
 */
#include "tests/peers/OldPlcLinks.h"

#include <numeric>
#include <utility>

namespace quorvin::test
{
namespace
{
struct Frame
{
    OldFrame kind;
    uint16_t number;
    bool last = false;
    OldBytes data;
};

/// Reacts to one frame at a time, so that it recovers from a client that leaves in the middle of an exchange.
class BlockLink
{
public:
    explicit BlockLink(const OldSession& session) : m_session(session) {}
    virtual ~BlockLink() = default;

    void Serve()
    {
        while (const std::optional<Frame> frame = Read())
        {
            m_session.received(frame->kind);
            // A refused or damaged block is not added to the request, so the client can send it
            // again under the same number.
            if (frame->kind == OldFrame::Data && !m_session.strikes(OldFault::Nak))
                TakeBlock(*frame);
            else if (frame->kind == OldFrame::Data || frame->kind == OldFrame::Damaged)
                Write({OldFrame::Nak, frame->number});
            else
                TakeAnswer(*frame);
        }
    }

protected:
    virtual std::optional<Frame> Read() = 0;
    virtual void Write(const Frame& frame) = 0;

    const OldSession& m_session;
    uint32_t m_targetId = 0;

private:
    void TakeBlock(const Frame& block)
    {
        // Block 1 starts afresh, which discards what a departed client left of an unfinished
        // request.
        if (block.number == 1)
            m_request.clear();
        m_reply.reset();
        m_request.insert(m_request.end(), block.data.begin(), block.data.end());
        // A routed request runs as soon as its last block is in. On the other links that block is
        // acknowledged too, and the client's Ack with number 0 then starts the execution in
        // TakeAnswer.
        if (block.last && m_session.link == OldLink::Routed)
            Execute();
        else
            Write({OldFrame::Ack, block.number});
    }

    void TakeAnswer(const Frame& answer)
    {
        if (!m_reply)
        {
            if (answer.kind == OldFrame::Ack && answer.number == 0)
                Execute();
            return;
        }
        // Only the Ack of the block last sent moves on; any other answer makes SendReplyBlock
        // repeat that block. With blocks of 100 bytes, a reply of 250 is complete at the third
        // Ack, as 3 * 100 >= 250. The cast makes the expected number wrap after 65535, as the
        // 16-bit field does.
        if (answer.kind == OldFrame::Ack && answer.number == static_cast<uint16_t>(m_blocksDone + 1))
        {
            if (++m_blocksDone * m_session.replyBlockSize >= m_reply->size())
            {
                m_reply.reset();
                return Write({m_session.strikes(OldFault::NoFinalAck) ? OldFrame::Nak : OldFrame::Ack, 0});
            }
        }
        SendReplyBlock();
    }

    void Execute()
    {
        // The exchange leaves m_request empty for the next request. If execute gives no reply,
        // m_reply stays empty and nothing goes out.
        m_reply = m_session.execute(m_targetId, std::exchange(m_request, {}));
        m_blocksDone = 0;
        if (m_reply)
            SendReplyBlock();
    }

    void SendReplyBlock()
    {
        if (m_session.strikes(OldFault::NakInstead))
            return Write({OldFrame::Nak, 0});
        const std::span<const uint8_t> reply = *m_reply;
        // The byte order does not matter here, as only Take is used. An empty reply still goes out
        // as one block, without data and marked as last.
        OldReader rest(reply.subspan(m_blocksDone * m_session.replyBlockSize), false);
        OldBytes data = rest.Take(m_session.replyBlockSize);
        OldFrame kind = OldFrame::Data;
        if (m_session.strikes(OldFault::BadChecksum))
            kind = OldFrame::Damaged;
        else if (m_session.strikes(OldFault::Cut))
            kind = OldFrame::Cut;
        Write({.kind = kind,
               .number = static_cast<uint16_t>(m_blocksDone + (m_session.strikes(OldFault::BadNumber) ? 9 : 1)),
               .last = rest.Remaining() == 0,
               .data = std::move(data)});
    }

    OldBytes m_request;
    // Holds a value from the execution until the last Ack or a new request block. It decides
    // whether an Ack from the client starts a request or confirms a reply block.
    std::optional<OldBytes> m_reply;
    size_t m_blocksDone = 0;
};

// A data frame holds magic, length, number, checksum and last flag, then the data; an answer is
// just three words. On couplers, 19 routing bytes precede each frame.
class Level2Link : public BlockLink
{
public:
    using BlockLink::BlockLink;

private:
    static constexpr size_t kRoutingSize = 19;

    static uint8_t Sum(const OldBytes& bytes)
    {
        return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0));
    }

    std::optional<Frame> Read() override
    {
        if (IsCoupler(m_session.link) && !m_session.read(kRoutingSize))
            return std::nullopt;
        const std::optional<OldBytes> start = m_session.read(6);
        if (!start)
            return std::nullopt;
        OldReader in(*start, m_session.motorola);
        const uint16_t magic = in.U16();
        const uint16_t codeOrLength = in.U16();
        const uint16_t number = in.U16();
        if (magic == 0x5555)
            return Frame{codeOrLength == 10 ? OldFrame::Ack : OldFrame::Nak, number};

        // On the TCP couplers, a data length from 227 to 245 brings 20 more bytes behind the
        // frame. They must be consumed, or the next read would start inside them.
        const bool filled =
            IsCoupler(m_session.link) && !IsSerial(m_session.link) && codeOrLength >= 227 && codeOrLength <= 245;
        const std::optional<OldBytes> end = m_session.read(2 + codeOrLength);
        if (!end || (filled && !m_session.read(20)))
            return std::nullopt;
        const uint8_t checksum = end->front();
        // The checksum byte lies within end, so it is taken out of the sum before the comparison.
        const bool sound = magic == 0xAAAA && static_cast<uint8_t>(Sum(*start) + Sum(*end) - checksum) == checksum;
        return Frame{
            sound ? OldFrame::Data : OldFrame::Damaged, number, (*end)[1] != 0, {end->begin() + 2, end->end()}};
    }

    void Write(const Frame& frame) override
    {
        OldWriter out(m_session.motorola);
        if (frame.kind == OldFrame::Ack || frame.kind == OldFrame::Nak)
            out.U16(0x5555).U16(frame.kind == OldFrame::Ack ? 10 : 20).U16(frame.number);
        else
        {
            out.U16(0xAAAA).U16(frame.data.size()).U16(frame.number).U8(0).U8(frame.last).Put(frame.data);
            // The checksum byte is still 0 at this point and adds nothing to its own sum. A
            // damaged frame gets a value one too high.
            out.bytes[6] = Sum(out.bytes) + (frame.kind == OldFrame::Damaged);
            // Eight bytes are the header alone, whose length field still announces the data.
            if (frame.kind == OldFrame::Cut)
                out.bytes.resize(8);
        }
        // The routing bytes are little-endian even around a Motorola frame: 4F 80 00, then 16
        // zeros.
        OldWriter routed(false);
        if (IsCoupler(m_session.link))
            routed.U8('O').U16(128).ZerosUpTo(kRoutingSize);
        m_session.write(routed.Put(out.bytes).bytes);
    }
};

class RoutedLink : public BlockLink
{
public:
    using BlockLink::BlockLink;

private:
    std::optional<Frame> Read() override
    {
        const std::optional<OldBytes> header = m_session.read(24);
        if (!header)
            return std::nullopt;
        OldReader in(*header, m_session.motorola);
        const uint16_t magic = in.U16();
        const uint16_t number = in.U16();
        const uint32_t length = in.U32();
        // Not used, but it has to be read to get to the target id behind it.
        in.U32();
        // Target id and route are kept because Write sends them back in the header of each frame.
        m_targetId = in.U32();
        m_route = in.U32();
        const uint32_t flags = in.U32();
        // An answer ends with its header, so this returns before any data is awaited.
        if (magic == 0x6666)
            return Frame{flags == 4 ? OldFrame::Ack : OldFrame::Nak, number};
        std::optional<OldBytes> data = m_session.read(length);
        if (!data || magic != 0xCCCC)
            return std::nullopt;
        return Frame{OldFrame::Data, number, flags == 3, std::move(*data)};
    }

    void Write(const Frame& frame) override
    {
        const bool isAnswer = frame.kind == OldFrame::Ack || frame.kind == OldFrame::Nak;
        const uint32_t flags = isAnswer ? (frame.kind == OldFrame::Ack ? 4 : 8) : (frame.last ? 3 : 2);
        OldWriter out(m_session.motorola);
        out.U16(isAnswer ? 0x6666 : 0xCCCC).U16(frame.number).U32(frame.data.size()).U32(0);
        out.U32(m_targetId).U32(m_route).U32(flags);
        m_session.write(frame.kind == OldFrame::Cut ? out.bytes : out.Put(frame.data).bytes);
    }

    uint32_t m_route = 0;
};

// Needs no blocks or acknowledgements: a message is a 16-bit magic, a 32-bit length and the data.
// A wrong magic ends the session, while a request without a reply is passed over and the loop
// waits for the next one.
void ServeLevel4(const OldSession& session)
{
    while (const std::optional<OldBytes> header = session.read(6))
    {
        OldReader in(*header, session.motorola);
        const std::optional<OldBytes> request = in.U16() == 0xBBBB ? session.read(in.U32()) : std::nullopt;
        if (!request)
            return;
        if (const std::optional<OldBytes> reply = session.execute(0, *request))
            session.write(OldWriter(session.motorola).U16(0xBBBB).U32(reply->size()).Put(*reply).bytes);
    }
}
} // namespace

void ServeOldLink(const OldSession& session)
{
    if (session.link == OldLink::Level4)
        ServeLevel4(session);
    else if (session.link == OldLink::Routed)
        RoutedLink(session).Serve();
    else
        Level2Link(session).Serve();
}
} // namespace quorvin::test
