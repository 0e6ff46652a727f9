// Counts calls of `new`. It replaces the operator, so only one file of a program may include it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

/// The library's threads count; those of the fake node, which allocates all the time, do not.
inline std::atomic<size_t> g_allocations;
inline thread_local bool g_isPeer = false;

[[gnu::noinline]] void* operator new(size_t size)
{
    if (!g_isPeer)
        ++g_allocations;
    if (void* memory = std::malloc(std::max<size_t>(size, 1)))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, size_t /*size*/) noexcept
{
    std::free(memory);
}
