// Views of raw memory, and integers in a given byte order.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using ByteView = std::span<const std::byte>;
using MutableByteView = std::span<std::byte>;

inline ByteView AsBytes(const void* data, size_t size)
{
    return {static_cast<const std::byte*>(data), size};
}

inline ByteView AsBytes(std::string_view text)
{
    return AsBytes(text.data(), text.size());
}

inline MutableByteView AsMutableBytes(void* data, size_t size)
{
    return {static_cast<std::byte*>(data), size};
}

inline std::string_view AsText(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

/// Rounds `size` up to a multiple of `alignment`.
constexpr size_t AlignUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

template <std::unsigned_integral T>
constexpr T LoadInteger(std::span<const std::byte, sizeof(T)> bytes, std::endian order)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |=
            static_cast<T>(std::to_integer<T>(bytes[order == std::endian::little ? i : sizeof(T) - 1 - i]) << 8 * i);
    return value;
}

template <std::unsigned_integral T>
constexpr void StoreInteger(std::span<std::byte, sizeof(T)> bytes, T value, std::endian order)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[order == std::endian::little ? i : sizeof(T) - 1 - i] = static_cast<std::byte>(value >> 8 * i);
}
