#include "agent/ModbusExchange.h"

#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace quorvin::agent
{
namespace
{

constexpr uint16_t kProtocolId = 0;
constexpr uint8_t kReadRegisters = 3;
constexpr uint8_t kWriteRegisters = 16;
constexpr uint8_t kExceptionFlag = 0x80;

// A write of bytes tells the PLC in its unit id which halves of the outer registers are only padding.
constexpr uint8_t kUnitOddStart = 0x80;
constexpr uint8_t kUnitOddCount = 0x40;

constexpr size_t kRegisterSize = 2;
constexpr size_t kMaxDataSize = 254;

// The header ends with the length of the body; that begins with the unit id and the function code.
constexpr size_t kHeaderSize = 6;
constexpr size_t kRangeBodySize = 6;  // ... and register address and count: a read request, a write response
constexpr size_t kStatusBodySize = 3; // ... and a byte count or an exception code

size_t Padding(const MemoryRange& range)
{
    return range.Offset() % kRegisterSize;
}

size_t FirstRegister(const MemoryRange& range)
{
    return range.Offset() / kRegisterSize;
}

size_t RegisterBytes(const MemoryRange& range)
{
    return AlignUp(Padding(range) + static_cast<size_t>(range.Size()), kRegisterSize);
}

/// Selects 65,536 registers. The PLC counts them from 1 for this, though from 0 in the address field.
uint8_t Bank(const MemoryRange& range)
{
    return static_cast<uint8_t>(((FirstRegister(range) + 1) >> 16) + 1);
}

uint8_t WriteUnit(const MemoryRange& range)
{
    const uint8_t bank = Bank(range);
    if (!range.IsOfBytes())
        return bank;
    return (range.index % 2 != 0 ? kUnitOddStart : 0) + (range.count % 2 != 0 ? kUnitOddCount : 0) +
           (bank > 1 ? bank : 0);
}

/// Between the order of the memory and that of the wire.
void SwapRegisters(MutableByteView bytes)
{
    for (size_t i = 0; i < bytes.size(); i += kRegisterSize)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace

TlxResult CheckModbusRange(const MemoryRange& range)
{
    // Bytes leave room for padding, wherever they start.
    if (range.Size() > (range.IsOfBytes() ? kMaxDataSize - 1 : kMaxDataSize))
        return TLX_REQUEST_TOO_LONG;
    return range.End() <= kMemorySize ? TLX_OK : TLX_INVALID_ARGUMENT;
}

ModbusExchange::ModbusExchange(const MemoryRange& range, uint8_t unit, uint8_t function)
    : m_range(range), m_unit(unit), m_function(function), m_requestSize(kHeaderSize + kRangeBodySize)
{
    ByteWriter(std::span(m_request).subspan(kHeaderSize), std::endian::big)
        .U8(unit)
        .U8(function)
        .U16(static_cast<uint16_t>(FirstRegister(range)))
        .U16(static_cast<uint16_t>(RegisterBytes(range) / kRegisterSize));
}

ModbusExchange ModbusExchange::Read(const MemoryRange& range)
{
    return {range, Bank(range), kReadRegisters};
}

ModbusExchange ModbusExchange::Write(const MemoryRange& range, ByteView data)
{
    ModbusExchange write(range, WriteUnit(range), kWriteRegisters);
    ByteWriter out(std::span(write.m_request).subspan(write.m_requestSize));
    const MutableByteView registers = out.U8(static_cast<uint8_t>(RegisterBytes(range))).Take(RegisterBytes(range));
    ByteWriter(registers).Zeros(Padding(range)).Bytes(data);
    SwapRegisters(registers);
    write.m_requestSize += out.Size();
    return write;
}

bool ModbusExchange::IsWrite() const
{
    return m_function == kWriteRegisters;
}

ByteView ModbusExchange::Begin(uint16_t transactionId)
{
    m_transactionId = transactionId;
    m_expected = kHeaderSize;
    m_received = 0;
    m_answered = false;
    ByteWriter(m_request, std::endian::big)
        .U16(transactionId)
        .U16(kProtocolId)
        .U16(static_cast<uint16_t>(m_requestSize - kHeaderSize));
    return std::span(m_request).first(m_requestSize);
}

std::optional<TlxResult> ModbusExchange::Received(size_t count)
{
    m_received += count;
    if (m_received == kHeaderSize && !AcceptHeader())
        return TLX_MODBUS_NO_RESPONSE;
    if (m_received < m_expected)
        return std::nullopt;
    return CheckBody();
}

ByteView ModbusExchange::Data() const
{
    return std::span(m_response)
        .subspan(kHeaderSize + kStatusBodySize + Padding(m_range), static_cast<size_t>(m_range.Size()));
}

bool ModbusExchange::AcceptHeader()
{
    ByteReader in(m_response, std::endian::big);
    const uint16_t transactionId = in.U16();
    in.Skip(sizeof(kProtocolId));
    const size_t bodySize = in.U16();
    if (transactionId != m_transactionId || bodySize > in.Remaining())
        return false;
    m_expected = kHeaderSize + bodySize;
    return true;
}

TlxResult ModbusExchange::CheckBody()
{
    const MutableByteView body = std::span(m_response).first(m_received).subspan(kHeaderSize);
    ByteReader in(body);
    const uint8_t unit = in.U8();
    const uint8_t function = in.U8();
    const uint8_t status = in.U8();
    if (!in.Ok() || unit != m_unit)
        return TLX_MODBUS_INVALID_RESPONSE;
    if (function == (m_function | kExceptionFlag) && in.AtEnd())
        return Answer(TLX_MODBUS_EXCEPTION + status);
    if (function != m_function)
        return TLX_MODBUS_INVALID_RESPONSE;
    if (IsWrite())
        return body.size() == kRangeBodySize ? Answer(TLX_OK) : TLX_MODBUS_INVALID_RESPONSE;

    if (status != in.Remaining() || status < RegisterBytes(m_range))
        return TLX_MODBUS_INVALID_RESPONSE;
    SwapRegisters(body.subspan(kStatusBodySize, RegisterBytes(m_range)));
    return Answer(TLX_OK);
}

/// Exception code 99 reads like TLX_MODBUS_INVALID_RESPONSE, and is an answer all the same.
TlxResult ModbusExchange::Answer(TlxResult result)
{
    m_answered = true;
    return result;
}

} // namespace quorvin::agent
