#pragma once

#include <memory>

#include "tests/peers/FakeGateway.h"
#include "tests/peers/FakeNode.h"
#include "tests/peers/FakePlc.h"
#include "tests/peers/TcpLink.h"
#include "tests/peers/UdpLink.h"

namespace quorvin::test
{
enum class Road
{
    Direct,
    Gateway
};

/// Puts a fake PLC on the network, where the library finds it by IP address, by node address and by name. The PLC and
/// its units have to outlive the station.
class PlcStation
{
public:
    static constexpr char kIpAddress[] = "127.0.0.1";
    static constexpr char kNodeAddress[] = "0101";
    static constexpr uint16_t kPlcPort = 11740;
    static constexpr uint16_t kGatewayPort = 1217;

    /// With `withTwin`, the same PLC also answers as node 0201, which makes its name ambiguous.
    PlcStation(FakePlc& plc, Road road, bool withTwin = false);
    ~PlcStation();

    /// Ends all channels, or all connections to the gateway.
    void DropLinks();

    /// The PLC forgets its sessions and lists, and the links end.
    void Restart();

    size_t OpenChannelCount() const;

    // For the faults of the transports: the nodes on the direct road, the gateway on the other.
    FakeNode& TcpNode();
    FakeNode& UdpNode();
    TcpGateway& Gateway() { return *m_gateway; }

private:
    class Node;

    std::optional<FakeGateway::Channel> OpenGatewayChannel(const FakeGateway::OpenRequest& request);

    FakePlc& m_plc;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<FakeGateway::Node> m_gatewayNodes;
    std::shared_ptr<int> m_channelToken = std::make_shared<int>(); ///< each channel of the gateway holds a copy
    std::unique_ptr<TcpGateway> m_gateway;
};
} // namespace quorvin::test
