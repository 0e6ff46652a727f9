#pragma once

#include <cstdint>

/// A pointer or handle for a log text or record that has room for 32 bits of it.
inline uint32_t LowBits(const void* pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
