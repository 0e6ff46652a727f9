// The runtime with one block driver, and a protocol of the test's own on top of the router.
#pragma once

#include <algorithm>
#include <deque>
#include <mutex>

#include <gtest/gtest.h>

#include "tests/harness/Runtime.h"
#include "tests/harness/Wait.h"
#include "tests/peers/StackClient.h"

namespace quorvin::test
{
/// The driver is the first router instance's main net, so a neighbour's node address is its block address.
/// Nothing runs the communication cycle, so the router sends nothing of its own.
class Probe : public Runtime
{
public:
    static constexpr uint8_t kProtocol = 10;

    struct Arrival
    {
        node::Address sender;
        node::Bytes payload;
    };

    /// `keys` are those of the driver's section.
    explicit Probe(const std::string& driver, const std::string& keys = "") : Runtime("[" + driver + "]\n" + keys)
    {
        g_arrivals.clear();
        RouterRegisterProtocolHandler(kProtocol, Handle);
        RouterRegisterProtocolHandler(kProtocolNameRequest, Handle);
        Load(driver);
    }

    static node::Address OwnAddress()
    {
        NodeAddress address{};
        RouterGetHostAddress(nullptr, &address);
        return FromNodeAddress(address);
    }

    /// Empty while it has none.
    static node::Address ParentAddress()
    {
        NodeAddress address{};
        RouterGetParentAddress(nullptr, &address);
        return FromNodeAddress(address);
    }

    /// A datagram for the probe, in which the payload is the only thing of interest.
    static node::Bytes DatagramWith(const node::Bytes& payload, const node::Address& sender = {7})
    {
        return node::Encode({kProtocol, OwnAddress(), sender, payload});
    }

    /// Gives the driver's own result. An empty receiver means everyone, and then it gives the router's.
    static RTS_RESULT Send(const node::Address& receiver, const node::Bytes& payload = {1})
    {
        RouterHandle router = RTS_INVALID_HANDLE;
        RouterGetInstanceByName(nullptr, &router);
        return RouterSend(router, AbsoluteAddress(ToNodeAddress(receiver)),
                          receiver.empty() ? uint8_t{kProtocolNameRequest} : kProtocol, 0, kRouterPriorityNormal,
                          payload.data(), static_cast<RTS_UI32>(payload.size()));
    }

    static size_t Waiting()
    {
        const std::lock_guard lock(g_mutex);
        return g_arrivals.size();
    }

    /// An empty arrival when none comes.
    static Arrival Next()
    {
        if (!WaitUntil([] { return Waiting() != 0; }))
            return {};
        const std::lock_guard lock(g_mutex);
        Arrival arrival = std::move(g_arrivals.front());
        g_arrivals.pop_front();
        return arrival;
    }

private:
    static RTS_RESULT Handle(RouterHandle, RTS_UI8, RouterPeerAddress sender, RouterPeerAddress, const void* payload,
                             RTS_UI32 length, RTS_UI8, RTS_UI16)
    {
        NodeAddress address{sender.length};
        std::ranges::copy(AddressBytes(sender), reinterpret_cast<std::byte*>(address.words));
        const auto* bytes = static_cast<const uint8_t*>(payload);
        const std::lock_guard lock(g_mutex);
        g_arrivals.push_back({FromNodeAddress(address), {bytes, bytes + length}});
        return ERR_OK;
    }

    static inline std::mutex g_mutex;
    static inline std::deque<Arrival> g_arrivals;
};

[[nodiscard]] inline bool AwaitLog(std::string_view text)
{
    return WaitUntil([&] { return Logged(text); });
}

inline size_t CountLogged(std::string_view text)
{
    return std::ranges::count_if(LogLines(), [&](const std::string& line) { return line.find(text) != line.npos; });
}

inline node::Bytes PayloadOf(const std::optional<node::Bytes>& datagram)
{
    return node::Decode(datagram.value()).value().payload;
}
} // namespace quorvin::test
