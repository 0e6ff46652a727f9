#pragma once

#include "Components/CmpBlkDrvCom/Framing.h"
#include "support/ByteReader.h"

namespace blkdrv::com
{

enum class LineMode
{
    Plain,
    AutoAddressing,
    HalfDuplex,
};

/// The address after this one, skipping the broadcast address.
constexpr RTS_UI8 NextAddress(RTS_UI8 address)
{
    constexpr RTS_UI8 kHighestAddress = 254;
    return address < kHighestAddress ? address + 1 : 0;
}

/// What the two ends of an open port say to each other. Frames go in and bytes come out; it has no port and no lock.
class Line
{
public:
    Line(LineMode mode, RTS_UI8 localAddress);

    /// The other end can change it.
    RTS_UI8 LocalAddress() const { return m_localAddress; }

    /// ERR_NO_BUFFER while an earlier frame waits, or the ends have yet to agree on their roles.
    RTS_RESULT Send(ByteView datagram);

    /// Gives the datagram that the frame carries, if it does.
    std::optional<ByteView> Receive(const Frame& frame);

    /// Does what time has made due.
    void Step();

    /// What may be written just now. These bytes do not change until all are marked as written.
    ByteView Writable() const;
    void MarkWritten(size_t count);

    /// While nobody drives a half-duplex line, or both ends do, errors on it mean nothing.
    bool ExpectsLineErrors() const { return m_state == State::Negotiating || m_state == State::AwaitingTurn; }

private:
    enum class State
    {
        Running = 4, ///< the only state of a full-duplex line
        Negotiating = 5,
        AwaitingProposal = 6,
        AwaitingConfirmation = 7,
        MaySend = 9,
        AwaitingTurn = 10,
    };

    enum class Role
    {
        None,
        Master,
        Slave,
    };

    enum class ControlType : RTS_UI8;
    using Identification = std::array<std::byte, 30>;

    void Enter(State state);
    RTS_UI32 ElapsedMs() const;
    bool RolesAreAgreed() const { return m_state == State::MaySend || m_state == State::AwaitingTurn; }

    void StepTokens();
    void ReceiveToken(ByteView content);

    // HalfDuplex.cpp
    bool MayWriteHalfDuplex() const;
    void StepHalfDuplex();
    void Announce();
    void AwaitTurn();
    void TakeTurn();
    void PassTurn();
    void ReceiveControl(const Frame& frame);
    bool HandleControl(ControlType type, ByteReader& payload);
    bool HandleAnnouncement(ControlType type, ByteView identification);
    bool HandleAgreement(ControlType type, RTS_UI16 randomValue, RTS_UI8 peerAddress);
    void PutControl(ControlType type, ByteView payload);
    void PutRandomValue(ControlType type, std::optional<RTS_UI8> address = {});

    LineMode m_mode;
    State m_state = State::Running;
    RTS_UI32 m_lastChange;
    SendBuffer m_sendBuffer;
    RTS_UI8 m_localAddress;
    RTS_UI8 m_peerAddress = 0;
    bool m_holdsToken = false;
    RTS_UI32 m_tokenTimeoutMs = 0;

    Role m_role = Role::None;
    RTS_UI16 m_randomValue = 0; ///< spreads the announcements, and then tells this agreement from earlier ones
    Identification m_identification{};
    bool m_retried = false;
};

} // namespace blkdrv::com
