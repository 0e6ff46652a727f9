#pragma once

#include <deque>

#include "tests/harness/SerialLine.h"
#include "tests/peers/DatagramLink.h"

namespace quorvin::test
{
struct SerialFrame
{
    static constexpr char kData = '<';
    static constexpr char kControl = 'T';
    static constexpr char kToken = 'H';

    enum ControlType : uint8_t
    {
        kAnnounce = 1,
        kAnnounceAnswer = 0x81,
        kProposal = 2,
        kConfirmation = 0x82,
        kTurnToSlave = 3,
        kTurnToMaster = 0x83,
    };

    static SerialFrame Control(uint8_t type, const node::Bytes& payload);

    /// Adds the complements.
    static SerialFrame Token(node::Bytes addresses);

    /// As on the line.
    node::Bytes Encode() const;

    bool operator==(const SerialFrame&) const = default;

    char kind;
    node::Bytes content; ///< without the CRC
};

/// Frames at the far end of a line. A wrong CRC fails the running test.
class SerialFrames
{
public:
    explicit SerialFrames(SerialLine& line) : m_line(line) {}

    std::optional<SerialFrame> Read(std::chrono::milliseconds timeout = kPatience);
    void Write(const SerialFrame& frame) { m_line.Write(frame.Encode()); }

private:
    std::optional<SerialFrame> TakeFrame();

    SerialLine& m_line;
    node::Bytes m_input;
};

/// A node's end of a serial line.
class SerialLink final : public DatagramLink
{
public:
    enum class Mode
    {
        Plain,
        AutoAddressing, ///< answers the token with an address other than its own
        Master,         ///< half duplex: announces itself until it is answered
        Slave,          ///< half duplex: waits for the other end's announcement
    };

    explicit SerialLink(SerialLine& line, Mode mode = Mode::Plain, uint8_t address = 1);

    /// Also does all the talking of the mode, so it has to be called all the time.
    std::optional<LinkPacket> Receive(std::chrono::milliseconds timeout) override;
    void Send(const node::Bytes& peer, const node::Bytes& datagram) override;

private:
    using Clock = std::chrono::steady_clock;

    bool IsHalfDuplex() const { return m_mode == Mode::Master || m_mode == Mode::Slave; }
    void Speak();
    void HandleControl(uint8_t type, const node::Bytes& payload);

    SerialFrames m_frames;
    const Mode m_mode;
    const uint8_t m_address;

    std::mutex m_mutex;
    std::deque<node::Bytes> m_waiting; ///< for the turn
    node::Bytes m_randomValue = {0x34, 0x12};
    bool m_agreed = false;
    bool m_hasTurn = false;
    Clock::time_point m_nextAnnouncement;
};
} // namespace quorvin::test
