// Data frames, and the tokens by which the two ends come to differ in their addresses.
#include "Components/CmpBlkDrvCom/Line.h"

#include "Components/SysTime/SysTime.h"

namespace blkdrv::com
{
namespace
{

constexpr RTS_UI32 kTokenIntervalMs = 5000;

/// Added to the interval after an assignment, so that the other end is the next to offer the token.
constexpr RTS_UI32 kTokenTimeoutAfterAssignmentMs = 2000;

constexpr size_t kOfferSize = 2;
constexpr size_t kAssignmentSize = 4;

/// The second half of a token is the complement of its first.
bool IsIntact(ByteView token)
{
    const size_t half = token.size() / 2;
    return std::ranges::equal(token.first(half), token.last(half), [](std::byte a, std::byte b) { return a == ~b; });
}

} // namespace

Line::Line(LineMode mode, RTS_UI8 localAddress)
    : m_mode(mode), m_lastChange(SysTimeGetMs()), m_localAddress(localAddress)
{
}

void Line::Enter(State state)
{
    m_state = state;
    m_lastChange = SysTimeGetMs();
}

RTS_UI32 Line::ElapsedMs() const
{
    return SysTimeGetMs() - m_lastChange;
}

RTS_RESULT Line::Send(ByteView datagram)
{
    if (datagram.size() > kMaxDatagramSize)
        return ERR_PARAMETER;
    const bool open = m_mode != LineMode::HalfDuplex || RolesAreAgreed();
    return open && m_sendBuffer.Put(BlkDrvComFraming::Data, datagram) ? ERR_OK : ERR_NO_BUFFER;
}

std::optional<ByteView> Line::Receive(const Frame& frame)
{
    if (frame.kind == BlkDrvComFraming::Control && m_mode == LineMode::HalfDuplex)
        ReceiveControl(frame);
    if (frame.kind == BlkDrvComFraming::Token && m_mode == LineMode::AutoAddressing)
        ReceiveToken(frame.content);
    if (frame.kind != BlkDrvComFraming::Data || frame.content.size() <= kCrcSize)
        return std::nullopt;

    const std::optional<ByteView> datagram = frame.Checked();
    if (datagram && m_state == State::AwaitingTurn)
        TakeTurn();
    return datagram;
}

void Line::Step()
{
    if (m_mode == LineMode::HalfDuplex)
        StepHalfDuplex();
    else if (m_mode == LineMode::AutoAddressing && m_sendBuffer.IsEmpty())
        StepTokens();
}

ByteView Line::Writable() const
{
    return m_mode != LineMode::HalfDuplex || MayWriteHalfDuplex() ? m_sendBuffer.Unwritten() : ByteView{};
}

void Line::MarkWritten(size_t count)
{
    m_sendBuffer.MarkWritten(count);
    if (count != 0 && m_sendBuffer.IsEmpty() && m_state == State::MaySend)
        AwaitTurn();
}

void Line::StepTokens()
{
    const std::byte own{m_localAddress};
    if (m_holdsToken)
    {
        if (m_peerAddress == m_localAddress)
            m_peerAddress = NextAddress(m_peerAddress);
        const std::byte peer{m_peerAddress};
        m_sendBuffer.Put(BlkDrvComFraming::Token, std::array{peer, own, ~peer, ~own});
        m_holdsToken = false;
        m_tokenTimeoutMs = kTokenTimeoutAfterAssignmentMs;
        Enter(State::Running);
    }
    else if (ElapsedMs() >= kTokenIntervalMs + m_tokenTimeoutMs)
    {
        m_sendBuffer.Put(BlkDrvComFraming::Token, std::array{own, ~own});
        m_tokenTimeoutMs = 0;
        Enter(State::Running);
    }
}

void Line::ReceiveToken(ByteView content)
{
    if ((content.size() != kOfferSize && content.size() != kAssignmentSize) || !IsIntact(content))
        return;
    ByteReader in(content);
    if (content.size() == kOfferSize)
        m_holdsToken = true;
    else
        m_localAddress = in.U8();
    m_peerAddress = in.U8();
    Enter(State::Running);
}

} // namespace blkdrv::com
