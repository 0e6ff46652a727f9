// A network on which the test itself plays all other nodes, on its own thread.
#pragma once

#include <gmock/gmock.h>

#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"
#include "Components/SysTime/TestClock.h"
#include "support/Format.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/MemoryNetwork.h"
#include "tests/peers/StackClient.h"

namespace quorvin::test
{
using node::Address;
using node::Bytes;
using node::Hex;
using testing::ElementsAre;
using testing::IsEmpty;

/// The library's address on a network with the default options.
inline const Address kSelf{0x000A};

inline std::string TextOf(const Address& words)
{
    const NodeAddress address = ToNodeAddress(words);
    char text[NodeAddressTextSize()];
    FormatNodeAddress(address.words, address.length, text, sizeof(text));
    return words.empty() ? "all" : text;
}

inline RouterHandle FirstRouter()
{
    RouterHandle router = RTS_INVALID_HANDLE;
    RouterGetInstanceByName(nullptr, &router);
    return router;
}

inline Address OwnAddress(RouterHandle router = nullptr)
{
    NodeAddress address{};
    RouterGetHostAddress(router, &address);
    return FromNodeAddress(address);
}

inline void CycleAfter(RTS_UI32 milliseconds)
{
    AdvanceTickClock(milliseconds);
    Runtime::Cycle();
}

class Wire : public MemoryNetwork
{
public:
    using MemoryNetwork::MemoryNetwork;

    RTS_RESULT Put(const node::Datagram& datagram, const Bytes& from = {0x0B}) const
    {
        return Deliver(from, node::Encode(datagram));
    }

    // Each of these takes all that the router has sent since the last of them.

    std::vector<LinkPacket> Packets()
    {
        std::vector<LinkPacket> packets;
        while (std::optional<LinkPacket> packet = m_tap.Receive({}))
            packets.push_back(std::move(*packet));
        return packets;
    }

    std::vector<Bytes> Payloads(uint8_t protocol)
    {
        std::vector<Bytes> payloads;
        for (const LinkPacket& packet : Packets())
        {
            if (const node::Datagram datagram = node::Decode(packet.datagram).value(); datagram.protocol == protocol)
                payloads.push_back(datagram.payload);
        }
        return payloads;
    }

    /// Such as "000A > 000B.1002 via 0B", with the block address last.
    std::vector<std::string> Routes()
    {
        std::vector<std::string> routes;
        for (const LinkPacket& packet : Packets())
        {
            const node::Datagram datagram = node::Decode(packet.datagram).value();
            std::string route = TextOf(datagram.sender) + " > " + TextOf(datagram.receiver);
            route += packet.peer.empty() ? "" : " via ";
            for (const uint8_t byte : packet.peer)
                route += Format("%02X", byte);
            routes.push_back(route);
        }
        return routes;
    }

private:
    DatagramLink& m_tap = Tap();
};
} // namespace quorvin::test
