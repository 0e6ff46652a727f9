#pragma once

#include <chrono>
#include <thread>

namespace quorvin::test
{
/// Generous, because it only ever runs out in a test that fails.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(20);

/// Polls until the predicate holds. False if it still does not when the time is up.
template <typename Predicate>
[[nodiscard]] bool WaitUntil(Predicate predicate, std::chrono::milliseconds timeout = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return predicate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace quorvin::test
