#pragma once

#include <algorithm>

#include "support/Bytes.h"

/// The one way to read bytes from a peer or a file. A read past the end gives zero or an empty view and leaves the
/// reader failed and empty for good, so a parser reads all its fields and asks Ok() once.
class ByteReader
{
public:
    explicit ByteReader(ByteView bytes, std::endian order = std::endian::little) : m_bytes(bytes), m_order(order) {}

    bool Ok() const { return m_ok; }
    bool AtEnd() const { return Remaining() == 0; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_bytes.size() - m_position; }
    std::endian Order() const { return m_order; }

    uint8_t U8() { return Integer<uint8_t>(); }
    uint16_t U16() { return Integer<uint16_t>(); }
    uint32_t U32() { return Integer<uint32_t>(); }
    uint64_t U64() { return Integer<uint64_t>(); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    /// The next `size` bytes, in place.
    ByteView Bytes(size_t size)
    {
        if (!Require(size <= Remaining()))
            return {};
        m_position += size;
        return m_bytes.subspan(m_position - size, size);
    }

    ByteView Rest() { return Bytes(Remaining()); }
    void Skip(size_t size) { Bytes(size); }

    /// A reader over the next `size` bytes; it has failed when they are not there.
    ByteReader Sub(size_t size)
    {
        ByteReader sub(Bytes(size), m_order);
        sub.m_ok = m_ok;
        return sub;
    }

    /// A text field of `size` bytes, up to its first NUL.
    std::string_view Text(size_t size)
    {
        const std::string_view field = AsText(Bytes(size));
        return field.substr(0, field.find('\0'));
    }

    /// A text that ends with a NUL, which is consumed too.
    std::string_view TerminatedText()
    {
        const ByteView rest = m_bytes.subspan(m_position);
        return Text(static_cast<size_t>(std::find(rest.begin(), rest.end(), std::byte{0}) - rest.begin()) + 1);
    }

    /// Fails the reader unless `count` records of at least `recordSize` bytes can follow. Ask before allocating.
    bool CanHold(size_t count, size_t recordSize) { return Require(count <= Remaining() / recordSize); }

    /// Fails the reader unless `condition` holds; returns Ok().
    bool Require(bool condition)
    {
        if (!condition)
        {
            m_ok = false;
            m_position = m_bytes.size();
        }
        return m_ok;
    }

private:
    template <std::unsigned_integral T>
    T Integer()
    {
        const ByteView bytes = Bytes(sizeof(T));
        return bytes.empty() ? T{0} : LoadInteger<T>(bytes.first<sizeof(T)>(), m_order);
    }

    ByteView m_bytes;
    size_t m_position = 0;
    std::endian m_order;
    bool m_ok = true;
};
