// Handles and optional out-parameters, as the runtime functions use them.
#pragma once

#include <type_traits>

#include "quorvin/Types.h"

/// False for both spellings of "no object": null and RTS_INVALID_HANDLE.
inline bool IsValidHandle(const void* handle)
{
    return handle != nullptr && handle != RTS_INVALID_HANDLE;
}

constexpr RTS_RESULT OkOrFailed(bool succeeded)
{
    return succeeded ? ERR_OK : ERR_FAILED;
}

/// Writes an out-parameter that the caller may have left null.
template <typename T>
void SetOptional(T* out, std::type_identity_t<T> value)
{
    if (out != nullptr)
        *out = value;
}

/// Ends a function that returns `value` and reports its result through an optional pointer.
template <typename T>
T WithResult(T value, RTS_RESULT* result, RTS_RESULT code = ERR_OK)
{
    SetOptional(result, code);
    return value;
}

/// Ends a function that could not hand out a handle.
inline RTS_HANDLE NoHandle(RTS_RESULT* result, RTS_RESULT code)
{
    return WithResult(RTS_INVALID_HANDLE, result, code);
}

/// Keeps the first failure of a series of steps that all have to run.
inline void KeepFirstFailure(RTS_RESULT& first, RTS_RESULT next)
{
    if (first == ERR_OK)
        first = next;
}
