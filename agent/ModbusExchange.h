// One Modbus TCP request with its response, apart from any socket. Register k holds the bytes 2k and 2k + 1 of the %M
// memory, the first as its low byte.
#pragma once

#include <array>

#include "agent/MemoryRange.h"
#include "quorvin/Agent.h"
#include "support/Bytes.h"

namespace quorvin::agent
{

/// TLX_OK when one frame can carry the range and it ends within the memory.
TlxResult CheckModbusRange(const MemoryRange& range);

class ModbusExchange
{
public:
    /// Both need a range that has passed CheckModbusRange; `data` has its size.
    static ModbusExchange Read(const MemoryRange& range);
    static ModbusExchange Write(const MemoryRange& range, ByteView data);

    bool IsWrite() const;

    /// The frame to send.
    ByteView Begin(uint16_t transactionId);

    /// Where the next bytes of the response go. It never reaches into what follows the response.
    MutableByteView Room() { return std::span(m_response).subspan(m_received, m_expected - m_received); }

    /// Takes `count` bytes that were put into Room, and gives the outcome as soon as there is one. After
    /// TLX_MODBUS_NO_RESPONSE the stream is out of step.
    std::optional<TlxResult> Received(size_t count);

    /// Whether the PLC has answered the request, if only with an exception. A malformed response is no answer.
    bool Answered() const { return m_answered; }

    /// The range's bytes, once a read has ended with TLX_OK.
    ByteView Data() const;

private:
    static constexpr size_t kFrameCapacity = 280;
    using Frame = std::array<std::byte, kFrameCapacity>;

    ModbusExchange(const MemoryRange& range, uint8_t unit, uint8_t function);

    bool AcceptHeader();
    TlxResult CheckBody();
    TlxResult Answer(TlxResult result);

    MemoryRange m_range;
    uint8_t m_unit;
    uint8_t m_function;
    uint16_t m_transactionId = 0;
    Frame m_request{};
    size_t m_requestSize;
    Frame m_response{};
    size_t m_expected = 0;
    size_t m_received = 0;
    bool m_answered = false;
};

} // namespace quorvin::agent
