#pragma once

#include "quorvin/Types.h"
#include "tests/harness/Wait.h"

inline constexpr auto kPatienceMs = static_cast<RTS_UI32>(quorvin::test::kPatience.count());

/// A sleep that only a wake-up can end before the test fails as hung.
inline constexpr RTS_UI32 kHourMs = 3'600'000;
