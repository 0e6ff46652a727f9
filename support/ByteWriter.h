#pragma once

#include <algorithm>
#include <vector>

#include "support/Bytes.h"

/// Writes fields into a fixed buffer, or appends them to a vector. A field that does not fit a fixed buffer is not
/// written and leaves the writer failed for good, so a builder writes all its fields and asks Ok() once.
class ByteWriter
{
public:
    explicit ByteWriter(MutableByteView buffer, std::endian order = std::endian::little)
        : m_buffer(buffer), m_order(order)
    {
    }

    static ByteWriter Appending(std::vector<std::byte>& bytes, std::endian order = std::endian::little)
    {
        ByteWriter writer(bytes, order);
        writer.m_growing = &bytes;
        writer.m_size = bytes.size();
        return writer;
    }

    bool Ok() const { return m_ok; }
    size_t Size() const { return m_size; }
    MutableByteView Written() const { return m_buffer.first(m_size); }

    ByteWriter& U8(uint8_t value) { return Integer(value); }
    ByteWriter& U16(uint16_t value) { return Integer(value); }
    ByteWriter& U32(uint32_t value) { return Integer(value); }
    ByteWriter& U64(uint64_t value) { return Integer(value); }
    ByteWriter& I16(int16_t value) { return U16(static_cast<uint16_t>(value)); }
    ByteWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }

    ByteWriter& Bytes(ByteView bytes)
    {
        const MutableByteView field = Take(bytes.size());
        std::copy_n(bytes.begin(), field.size(), field.begin());
        return *this;
    }

    ByteWriter& Zeros(size_t count)
    {
        const MutableByteView field = Take(count);
        std::fill(field.begin(), field.end(), std::byte{0});
        return *this;
    }

    ByteWriter& TerminatedText(std::string_view text) { return Bytes(AsBytes(text)).U8(0); }

    /// Zeros up to the next multiple of `alignment`.
    ByteWriter& Align(size_t alignment) { return Zeros(AlignUp(m_size, alignment) - m_size); }

    /// A writer over what stands from `offset` on, to fill in a length or checksum afterwards.
    ByteWriter At(size_t offset) const { return ByteWriter(Written().subspan(std::min(offset, m_size)), m_order); }

    /// The next `size` bytes for the caller to fill, valid until the next write; empty when they do not fit.
    MutableByteView Take(size_t size)
    {
        if (m_growing != nullptr)
        {
            m_growing->insert(m_growing->end(), size, std::byte{0});
            m_buffer = *m_growing;
        }
        m_ok = m_ok && size <= m_buffer.size() - m_size;
        if (!m_ok)
            return {};
        m_size += size;
        return m_buffer.subspan(m_size - size, size);
    }

private:
    template <std::unsigned_integral T>
    ByteWriter& Integer(T value)
    {
        if (const MutableByteView field = Take(sizeof(T)); !field.empty())
            StoreInteger<T>(field.first<sizeof(T)>(), value, m_order);
        return *this;
    }

    MutableByteView m_buffer;
    std::vector<std::byte>* m_growing = nullptr;
    size_t m_size = 0;
    std::endian m_order;
    bool m_ok = true;
};
