// The half-duplex mode. The end whose announcement is answered first becomes the master. From then on every frame,
// with or without data, hands the turn to the other end.
#include "Components/CmpBlkDrvCom/Line.h"
#include "Components/SysTime/SysTime.h"
#include "support/ByteWriter.h"

namespace blkdrv::com
{

enum class Line::ControlType : RTS_UI8
{
    Announce = 1,
    AnnounceAnswer = 0x81,
    Proposal = 2,
    Confirmation = 0x82,
    TurnToSlave = 3,
    TurnToMaster = 0x83,
};

namespace
{

constexpr RTS_UI8 kControlVersion = 1;
constexpr size_t kControlHeadSize = 2;
constexpr size_t kMinControlFrameSize = 6;

constexpr RTS_UI32 kMinAnnounceIntervalMs = 500;
constexpr RTS_UI32 kRandomValuePerMs = 65;
constexpr RTS_UI32 kAnswerTimeoutMs = 500;
constexpr RTS_UI32 kMasterHoldMs = 50;
constexpr RTS_UI32 kMasterTimeoutMs = 2000;
constexpr RTS_UI32 kSlaveTimeoutMs = 3000;

/// What the other end needs to switch from sending to listening.
constexpr RTS_UI32 kTurnaroundMs = 3;

RTS_UI64 Microseconds()
{
    RTS_UI64 microseconds = 0;
    SysTimeGetUs(&microseconds);
    return microseconds;
}

RTS_UI16 DrawRandomValue()
{
    std::array<std::byte, sizeof(RTS_UI32) + sizeof(RTS_UI64)> times;
    return Crc16(ByteWriter(times).U32(SysTimeGetMs()).U64(Microseconds()).Written());
}

} // namespace

bool Line::MayWriteHalfDuplex() const
{
    return m_state != State::Running && m_state != State::AwaitingTurn && ElapsedMs() >= kTurnaroundMs;
}

void Line::StepHalfDuplex()
{
    const bool master = m_role == Role::Master;
    switch (m_state)
    {
    case State::Running:
        m_randomValue = DrawRandomValue();
        m_retried = false;
        Enter(State::Negotiating);
        break;
    case State::Negotiating:
        if (ElapsedMs() >= kMinAnnounceIntervalMs + m_randomValue / kRandomValuePerMs && m_sendBuffer.IsEmpty())
            Announce();
        break;
    case State::AwaitingProposal:
    case State::AwaitingConfirmation:
        if (ElapsedMs() >= kAnswerTimeoutMs)
            Enter(State::Running);
        break;
    case State::MaySend:
        // Not before it can be written: until then a datagram may still take the turn.
        if (ElapsedMs() >= std::max(master ? m_tokenTimeoutMs : 0, kTurnaroundMs))
            PassTurn();
        break;
    case State::AwaitingTurn:
        if (ElapsedMs() >= (master ? kMasterTimeoutMs : kSlaveTimeoutMs))
            Enter(master && !std::exchange(m_retried, true) ? State::MaySend : State::Running);
        break;
    }
}

void Line::Announce()
{
    constexpr size_t kLeadingZeros = 20;
    constexpr RTS_UI16 kEndMark = 0xFFFF;
    ByteWriter out(m_identification);
    out.Zeros(kLeadingZeros).U32(SysTimeGetMs()).U32(static_cast<RTS_UI32>(Microseconds())).U16(kEndMark);
    PutControl(ControlType::Announce, m_identification);
    m_randomValue = DrawRandomValue();
    Enter(State::Negotiating);
}

void Line::AwaitTurn()
{
    m_tokenTimeoutMs = kMasterHoldMs;
    Enter(State::AwaitingTurn);
}

void Line::TakeTurn()
{
    m_retried = false;
    Enter(State::MaySend);
}

void Line::PassTurn()
{
    PutRandomValue(m_role == Role::Master ? ControlType::TurnToSlave : ControlType::TurnToMaster);
}

void Line::ReceiveControl(const Frame& frame)
{
    if (frame.content.size() < kMinControlFrameSize || frame.content[0] != std::byte{kControlVersion})
        return;
    if (const std::optional<ByteView> content = frame.Checked())
    {
        ByteReader payload(content->subspan(kControlHeadSize));
        if (!HandleControl(static_cast<ControlType>((*content)[1]), payload) && payload.Ok())
            Enter(State::Negotiating);
    }
}

/// False for a frame that does not belong here, and for one that is too short, which fails the reader.
bool Line::HandleControl(ControlType type, ByteReader& payload)
{
    switch (type)
    {
    case ControlType::Announce:
    case ControlType::AnnounceAnswer: {
        const ByteView identification = payload.Bytes(m_identification.size());
        return payload.Ok() && HandleAnnouncement(type, identification);
    }
    case ControlType::Proposal:
    case ControlType::Confirmation: {
        const RTS_UI16 randomValue = payload.U16();
        const RTS_UI8 peerAddress = payload.U8();
        return payload.Ok() && HandleAgreement(type, randomValue, peerAddress);
    }
    case ControlType::TurnToSlave:
    case ControlType::TurnToMaster: {
        const Role addressed = type == ControlType::TurnToSlave ? Role::Slave : Role::Master;
        if (m_state != State::AwaitingTurn || m_role != addressed || payload.U16() != m_randomValue)
            return false;
        TakeTurn();
        return true;
    }
    }
    return false;
}

bool Line::HandleAnnouncement(ControlType type, ByteView identification)
{
    const bool own = std::ranges::equal(identification, m_identification);
    if (type == ControlType::Announce)
    {
        if (own)
            return true; // the line's echo
        PutControl(ControlType::AnnounceAnswer, identification);
        m_role = Role::None;
        Enter(State::AwaitingProposal);
        return true;
    }
    if (!own || m_state != State::Negotiating)
        return false;
    m_randomValue = DrawRandomValue();
    PutRandomValue(ControlType::Proposal, m_localAddress);
    Enter(State::AwaitingConfirmation);
    return true;
}

bool Line::HandleAgreement(ControlType type, RTS_UI16 randomValue, RTS_UI8 peerAddress)
{
    if (type == ControlType::Proposal && m_state == State::AwaitingProposal)
    {
        m_role = Role::Slave;
        m_randomValue = randomValue;
        if (peerAddress == m_localAddress)
            m_localAddress = NextAddress(m_localAddress);
        PutRandomValue(ControlType::Confirmation, m_localAddress);
    }
    else if (type == ControlType::Confirmation && m_state == State::AwaitingConfirmation &&
             randomValue == m_randomValue)
    {
        m_role = Role::Master;
    }
    else
    {
        return false;
    }
    m_peerAddress = peerAddress;
    TakeTurn();
    return true;
}

/// Gives way to a frame that still waits; the other end's time-out then makes up for the missing one.
void Line::PutControl(ControlType type, ByteView payload)
{
    std::array<std::byte, kControlHeadSize + sizeof(Identification)> content;
    ByteWriter out(content);
    m_sendBuffer.Put(BlkDrvComFraming::Control,
                     out.U8(kControlVersion).U8(static_cast<RTS_UI8>(type)).Bytes(payload).Written());
}

void Line::PutRandomValue(ControlType type, std::optional<RTS_UI8> address)
{
    std::array<std::byte, sizeof(m_randomValue) + sizeof(*address)> payload;
    ByteWriter out(payload);
    out.U16(m_randomValue);
    if (address)
        out.U8(*address);
    PutControl(type, out.Written());
}

} // namespace blkdrv::com
