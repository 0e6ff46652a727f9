// The kernel driver that maps physical memory and delivers interrupts. It is installed apart from this library.
#pragma once

#include <initializer_list>

#include "quorvin/Types.h"
#include "support/Bytes.h"

namespace kernel
{

enum class Request : RTS_UI32
{
    MapMemory = 0x80002000,
    UnmapMemory = 0x80002004,
    RegisterInterrupt = 0x80002024,
    UnregisterInterrupt = 0x80002028
};

/// The way to the driver.
struct Driver
{
    /// A failure shows when the device is opened.
    void (*startService)();

    /// RTS_INVALID_HANDLE when there is no driver.
    RTS_HANDLE (*open)();
    void (*close)(RTS_HANDLE device);

    /// False unless the driver accepts the request and fills all of `output`.
    bool (*control)(RTS_HANDLE device, Request request, ByteView input, MutableByteView output);
};

extern const Driver kSystemDriver;

/// Tests put a stand-in here.
inline const Driver* g_driver = &kSystemDriver;

/// Every request's input is a series of little-endian words.
inline bool Send(RTS_HANDLE device, Request request, std::initializer_list<RTS_UI32> words, MutableByteView output = {})
{
    static_assert(std::endian::native == std::endian::little);
    return g_driver->control(device, request, std::as_bytes(std::span(words)), output);
}

/// The driver serves 32-bit processes only.
template <typename Pointer>
RTS_UI32 ToWord(Pointer pointer)
{
    return static_cast<RTS_UI32>(reinterpret_cast<RTS_UINTPTR>(pointer));
}

} // namespace kernel
