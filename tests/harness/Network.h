#pragma once

namespace quorvin::test
{
/// The one adapter beside loopback that scripts/run provides. No other host of its network answers.
inline constexpr char kAdapterAddress[] = "192.0.2.1";
inline constexpr char kAdapterMask[] = "255.255.255.0";
inline constexpr char kBroadcastAddress[] = "192.0.2.255";
} // namespace quorvin::test
