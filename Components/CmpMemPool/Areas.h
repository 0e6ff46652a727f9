// What both allocators do with raw memory.
#pragma once

#include <memory>
#include <optional>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

#include "Components/CmpMemPool/CmpMemPool.h"

namespace mempool
{

/// Sizes are kept in 31 bits.
inline constexpr size_t kMaxAreaSize = 0x7FFFFFFF;

inline constexpr int kFreedPattern = 0xAA;

/// `headerSize + stride * count`; nothing when that is too large.
constexpr std::optional<size_t> AreaSize(size_t headerSize, size_t stride, size_t count)
{
    if (count > (kMaxAreaSize - headerSize) / stride)
        return std::nullopt;
    return headerSize + stride * count;
}

/// The part of an area that begins at its first aligned address.
inline MutableByteView AlignArea(void* area, size_t size)
{
    return std::align(kMemPoolAlignment, 0, area, size) != nullptr ? AsMutableBytes(area, size) : MutableByteView();
}

/// Makes the address sanitizer report any access to a free block.
inline void Poison([[maybe_unused]] const void* data, [[maybe_unused]] size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    ASAN_POISON_MEMORY_REGION(data, size);
#endif
}

inline void Unpoison([[maybe_unused]] const void* data, [[maybe_unused]] size_t size)
{
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(data, size);
#endif
}

} // namespace mempool
