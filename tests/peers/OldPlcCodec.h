// The fields of the older generation's frames and services, for the fake PLC.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quorvin::test
{
using OldBytes = std::vector<uint8_t>;

/// Gives zeros and short fields past the end.
class OldReader
{
public:
    OldReader(std::span<const uint8_t> bytes, bool motorola) : m_rest(bytes), m_motorola(motorola) {}

    bool Motorola() const { return m_motorola; }
    size_t Remaining() const { return m_rest.size(); }

    uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
    uint32_t U32() { return Number(4); }

    // Clamps to what is left, so a field past the end comes back short; the result is a copy that
    // outlives the source bytes.
    OldBytes Take(size_t size)
    {
        const auto field = m_rest.first(std::min(size, m_rest.size()));
        m_rest = m_rest.subspan(field.size());
        return {field.begin(), field.end()};
    }

    /// A field of that size, up to its first NUL.
    std::string Text(size_t size)
    {
        // The whole field is consumed even when a NUL ends the text early, so the next read starts
        // behind the padding.
        const OldBytes field = Take(size);
        return {field.begin(), std::find(field.begin(), field.end(), 0)};
    }

private:
    // Shifts by the full size even when the bytes run out. From 12 34, U16 gives 0x1234 in
    // Motorola order and 0x3412 otherwise; from a lone 12 in Motorola order it gives 0x1200.
    uint32_t Number(size_t size)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < size && !m_rest.empty(); ++i, m_rest = m_rest.subspan(1))
            value |= uint32_t{m_rest.front()} << 8 * (m_motorola ? size - 1 - i : i);
        return value;
    }

    // Only a view: the caller keeps the bytes alive while the reader is in use.
    std::span<const uint8_t> m_rest;
    bool m_motorola;
};

class OldWriter
{
public:
    explicit OldWriter(bool motorola) : m_motorola(motorola) {}

    OldWriter& U8(uint32_t value) { return Number(value, 1); }
    OldWriter& U16(uint32_t value) { return Number(value, 2); }
    OldWriter& U32(uint32_t value) { return Number(value, 4); }

    /// Any sequence of bytes or characters.
    OldWriter& Put(const auto& field)
    {
        for (const auto byte : field)
            bytes.push_back(static_cast<uint8_t>(byte));
        return *this;
    }

    // The size is the total length to reach, not a number of zeros to add: after three bytes, 19
    // adds 16. A longer message stays as it is.
    OldWriter& ZerosUpTo(size_t size)
    {
        bytes.resize(std::max(size, bytes.size()));
        return *this;
    }

    OldBytes bytes;

private:
    // Bits above the field's size are dropped, so U16 of 0x12345 writes 0x2345.
    OldWriter& Number(uint32_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> 8 * (m_motorola ? size - 1 - i : i)));
        return *this;
    }

    bool m_motorola;
};
} // namespace quorvin::test
