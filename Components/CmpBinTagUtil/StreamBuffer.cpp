#include "Components/CmpBinTagUtil/StreamBuffer.h"

#include <algorithm>
#include <atomic>

#include "Components/SysMem/SysMem.h"

namespace bintag
{
namespace
{

alignas(RTS_UI32) RTS_UI8 g_staticArea[100000];
constinit std::span<RTS_UI8> g_buffer;
constinit std::atomic<bool> g_busy = false;

bool IsGrown()
{
    return !g_buffer.empty() && g_buffer.data() != g_staticArea;
}

} // namespace

void CreateStreamBuffer()
{
    g_buffer = g_staticArea;
    g_busy = false;
}

void DeleteStreamBuffer()
{
    if (IsGrown())
        SysMemFreeData(kComponentName, g_buffer.data());
    g_buffer = {};
}

std::span<RTS_UI8> TakeStreamBuffer()
{
    return g_busy.exchange(true) ? std::span<RTS_UI8>() : g_buffer;
}

void GiveBackStreamBuffer()
{
    g_busy = false;
}

RTS_UI8* GrowStreamBuffer(RTS_UI32 size)
{
    auto* grown = static_cast<RTS_UI8*>(IsGrown() ? SysMemReallocData(kComponentName, g_buffer.data(), size, nullptr)
                                                  : SysMemAllocData(kComponentName, size, nullptr));
    if (grown == nullptr)
        return nullptr;
    if (!IsGrown())
        std::ranges::copy(g_buffer, grown);
    g_buffer = {grown, size};
    return grown;
}

} // namespace bintag
