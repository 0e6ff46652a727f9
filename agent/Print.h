#pragma once

#include <cstdio>

#include "support/Format.h"
#include "support/Scope.h"

namespace quorvin::agent
{

/// Writes to the host's standard output.
template <typename... Arguments>
void Print(const char* format, Arguments... arguments) noexcept
{
    NoThrow([&] { std::fputs(Format(format, arguments...).c_str(), stdout); });
}

} // namespace quorvin::agent
