#include "tests/peers/SerialLink.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace quorvin::test
{
using namespace node;
using namespace std::chrono_literals;

namespace
{
/// The CCITT polynomial in its direct form, whose start value stands for the two zero bytes at the end.
uint16_t Crc16(const Bytes& bytes)
{
    uint16_t crc = 0x1D0F;
    for (const uint8_t byte : bytes)
    {
        crc ^= byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc << 1 ^ (crc & 0x8000 ? 0x1021 : 0));
    }
    return crc;
}

uint8_t EndLetter(char kind)
{
    return kind == SerialFrame::kData ? '>' : kind - 'A' + 'a';
}
} // namespace

SerialFrame SerialFrame::Control(uint8_t type, const Bytes& payload)
{
    SerialFrame frame{kControl, {1, type}};
    std::ranges::copy(payload, std::back_inserter(frame.content));
    return frame;
}

SerialFrame SerialFrame::Token(Bytes addresses)
{
    for (const uint8_t address : Bytes(addresses))
        addresses.push_back(~address);
    return {kToken, addresses};
}

Bytes SerialFrame::Encode() const
{
    Bytes plain = content;
    if (const uint16_t crc = Crc16(content); kind != kToken)
        plain.insert(plain.end(), {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});

    Bytes bytes = {'#', static_cast<uint8_t>(kind)};
    for (const uint8_t byte : plain)
    {
        if (byte == '#' || byte == 0x11 || byte == 0x13)
            bytes.push_back('#');
        bytes.push_back(byte == '#' ? '_' : byte == 0x11 ? '1' : byte == 0x13 ? '2' : byte);
    }
    bytes.insert(bytes.end(), {'#', EndLetter(kind)});
    return bytes;
}

std::optional<SerialFrame> SerialFrames::Read(std::chrono::milliseconds timeout)
{
    for (;;)
    {
        if (std::optional<SerialFrame> frame = TakeFrame())
            return frame;
        const Bytes more = m_line.Read(timeout);
        if (more.empty())
            return std::nullopt;
        m_input.insert(m_input.end(), more.begin(), more.end());
    }
}

/// Strict: the line carries frames and nothing else, and each has only one spelling.
std::optional<SerialFrame> SerialFrames::TakeFrame()
{
    if (m_input.size() < 2)
        return std::nullopt;
    SerialFrame frame{static_cast<char>(m_input[1])};
    const uint8_t delimiter[] = {'#', EndLetter(frame.kind)};
    const auto end = std::ranges::search(m_input, delimiter);
    if (end.empty())
        return std::nullopt;

    for (auto byte = m_input.begin() + 2; byte < end.begin(); ++byte)
        frame.content.push_back(*byte != '#' ? *byte : *++byte == '_' ? '#' : *byte == '1' ? 0x11 : 0x13);
    if (frame.kind != SerialFrame::kToken)
        frame.content.resize(std::max<size_t>(frame.content.size(), 2) - 2);
    EXPECT_EQ(Bytes(m_input.begin(), end.end()), frame.Encode());
    m_input.erase(m_input.begin(), end.end());
    return frame;
}

SerialLink::SerialLink(SerialLine& line, Mode mode, uint8_t address) : m_frames(line), m_mode(mode), m_address(address)
{
}

std::optional<LinkPacket> SerialLink::Receive(std::chrono::milliseconds timeout)
{
    Speak();
    std::optional<SerialFrame> frame = m_frames.Read(timeout);
    if (!frame)
        return std::nullopt;

    const std::lock_guard lock(m_mutex);
    Bytes& content = frame->content;
    if (frame->kind == SerialFrame::kData)
    {
        m_hasTurn = m_agreed;
        return LinkPacket{{1}, std::move(content)};
    }
    if (frame->kind == SerialFrame::kControl && IsHalfDuplex())
        HandleControl(content.at(1), {content.begin() + 2, content.end()});
    else if (frame->kind != SerialFrame::kToken || m_mode != Mode::AutoAddressing)
        ADD_FAILURE() << "a frame of another mode: " << frame->kind;
    else if (content.size() == 2)
        m_frames.Write(SerialFrame::Token({static_cast<uint8_t>(content[0] + (content[0] == m_address)), m_address}));
    return std::nullopt;
}

void SerialLink::Send(const Bytes& /*peer*/, const Bytes& datagram)
{
    const std::lock_guard lock(m_mutex);
    if (IsHalfDuplex())
        m_waiting.push_back(datagram);
    else
        m_frames.Write({SerialFrame::kData, datagram});
}

/// Comes one call after the frame that gave the turn, so that the node's answer to it can go first.
void SerialLink::Speak()
{
    const std::lock_guard lock(m_mutex);
    if (m_mode == Mode::Master && !m_agreed && Clock::now() >= m_nextAnnouncement)
    {
        m_frames.Write(SerialFrame::Control(SerialFrame::kAnnounce, Bytes(30, '#')));
        m_nextAnnouncement = Clock::now() + 1s;
    }
    if (!std::exchange(m_hasTurn, false))
        return;
    if (m_waiting.empty())
        return m_frames.Write(SerialFrame::Control(
            m_mode == Mode::Master ? SerialFrame::kTurnToSlave : SerialFrame::kTurnToMaster, m_randomValue));
    m_frames.Write({SerialFrame::kData, m_waiting.front()});
    m_waiting.pop_front();
}

void SerialLink::HandleControl(uint8_t type, const Bytes& payload)
{
    const auto withAddress = [this] { return Bytes{m_randomValue[0], m_randomValue[1], m_address}; };
    switch (type)
    {
    case SerialFrame::kAnnounce:
        m_agreed = false;
        if (m_mode == Mode::Slave)
            m_frames.Write(SerialFrame::Control(SerialFrame::kAnnounceAnswer, payload));
        break;
    case SerialFrame::kAnnounceAnswer:
        m_frames.Write(SerialFrame::Control(SerialFrame::kProposal, withAddress()));
        break;
    case SerialFrame::kProposal:
        m_randomValue = {payload.at(0), payload.at(1)};
        m_frames.Write(SerialFrame::Control(SerialFrame::kConfirmation, withAddress()));
        m_agreed = true;
        break;
    default:
        EXPECT_EQ((Bytes{payload.at(0), payload.at(1)}), m_randomValue);
        EXPECT_EQ(type == SerialFrame::kTurnToSlave, m_mode == Mode::Slave);
        m_agreed = m_hasTurn = true;
    }
}
} // namespace quorvin::test
