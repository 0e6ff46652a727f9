// What the stand-ins for other makers' libraries share: each of their functions hands its call to the test's StandIn.
#pragma once

#include <cstdint>

#include "quorvin/Export.h"

using Word = uintptr_t;
using Receiver = Word (*)(void* standIn, const char* function, const Word* arguments, unsigned count);

namespace
{
Receiver g_receiver = nullptr;
void* g_standIn = nullptr;

template <typename... Words>
Word Forward(const char* function, Words... words)
{
    const Word arguments[] = {words..., 0};
    return g_receiver(g_standIn, function, arguments, sizeof...(words));
}
} // namespace

// NOLINTNEXTLINE(misc-definitions-in-headers): a module is one source file
extern "C" QUORVIN_API void AttachStandIn(Receiver receiver, void* standIn)
{
    g_receiver = receiver;
    g_standIn = standIn;
}

// Every argument and result of these libraries fits a machine word. The number is that of the arguments.
#define FORWARD(Name, Parameters, ...)                                                                                 \
    extern "C" QUORVIN_API Word QUORVIN_CDECL Name Parameters                                                          \
    {                                                                                                                  \
        return Forward(#Name __VA_OPT__(, ) __VA_ARGS__);                                                              \
    }
#define FORWARD0(Name) FORWARD(Name, ())
#define FORWARD1(Name) FORWARD(Name, (Word a), a)
#define FORWARD2(Name) FORWARD(Name, (Word a, Word b), a, b)
#define FORWARD3(Name) FORWARD(Name, (Word a, Word b, Word c), a, b, c)
#define FORWARD4(Name) FORWARD(Name, (Word a, Word b, Word c, Word d), a, b, c, d)
#define FORWARD5(Name) FORWARD(Name, (Word a, Word b, Word c, Word d, Word e), a, b, c, d, e)
#define FORWARD6(Name) FORWARD(Name, (Word a, Word b, Word c, Word d, Word e, Word f), a, b, c, d, e, f)
#define FORWARD7(Name) FORWARD(Name, (Word a, Word b, Word c, Word d, Word e, Word f, Word g), a, b, c, d, e, f, g)
