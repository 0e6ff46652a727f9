/*
 * Connects one FakePlc to the network, through nodes or through a gateway. On the direct road each
 * Node passes the requests of its link to the PLC; on the other, OpenGatewayChannel gives each
 * channel a handler that does the same. All links share that PLC, so a request meets the same
 * state whichever way it comes.
 */
#include "tests/peers/PlcStation.h"

#include <algorithm>

namespace quorvin::test
{
namespace
{
/// `index` is 1 for node 0101. Only that one has the IP address.
FakeGateway::Node GatewayNode(const node::Identity& identity, uint16_t index)
{
    // The gateway passes the words on as they lie in memory, high byte first.
    return {.address = {static_cast<uint16_t>(0x0100 | index)},
            .channels = identity.channels,
            .targetType = identity.targetType,
            .targetId = identity.targetId,
            .targetVersion = identity.targetVersion,
            .name = identity.name,
            .device = identity.device,
            .vendor = identity.vendor,
            .blockAddress = index == 1 ? node::Hex("2d dc 7f 00 00 01") : node::Bytes()};
}
} // namespace

// The callback holds a raw `this`, so a Node must stay where it is; the station keeps each in a
// unique_ptr, which allows m_nodes to grow.
class PlcStation::Node
{
public:
    Node(FakePlc& plc, std::unique_ptr<DatagramLink> link, const node::Address& address)
        : m_plc(plc), m_link(std::move(link)), m_node(*m_link, {.address = address,
                                                                .identity = plc.Options().identity,
                                                                .bigEndian = plc.Options().bigEndian,
                                                                .maxBufferSize = plc.Options().bufferSize,
                                                                .onRequest = std::bind_front(&Node::Serve, this)})
    {
    }

    FakeNode& Get() { return m_node; }

private:
    std::optional<node::Bytes> Serve(uint16_t channel, const node::Bytes& request)
    {
        const auto bufferSize = static_cast<uint32_t>(m_node.BufferSize(channel));
        if (bufferSize == 0)
            return std::nullopt;
        FakePlc::Answer answer = m_plc.Serve(request, bufferSize);
        if (answer.dropLink)
            m_node.CloseChannels();
        return std::move(answer.reply);
    }

    FakePlc& m_plc;
    std::unique_ptr<DatagramLink> m_link;
    // Declared after m_link, which its constructor needs, and so destroyed before it.
    FakeNode m_node;
};

PlcStation::PlcStation(FakePlc& plc, Road road, bool withTwin) : m_plc(plc)
{
    // TcpNode and UdpNode rely on this order: the TCP node at index 0, the first UDP node at 1 and
    // the twin, if there is one, at 2.
    if (road == Road::Direct)
        m_nodes.push_back(std::make_unique<Node>(plc, std::make_unique<TcpLink>(kPlcPort), node::Address()));
    for (uint16_t index = 1; index <= (withTwin ? 2 : 1); ++index)
    {
        m_gatewayNodes.push_back(GatewayNode(plc.Options().identity, index));
        if (road != Road::Direct)
            continue;
        auto link = std::make_unique<UdpLink>(index);
        // Read before the call below, because there std::move(link) might be evaluated first.
        const node::Address address = link->Address();
        m_nodes.push_back(std::make_unique<Node>(plc, std::move(link), address));
    }
    // Created last, when m_gatewayNodes is complete, because OpenGatewayChannel looks up each
    // requested address in that list.
    if (road == Road::Gateway)
        m_gateway = std::make_unique<TcpGateway>(
            FakeGateway::Options{.nodes = m_gatewayNodes,
                                 .openChannel = std::bind_front(&PlcStation::OpenGatewayChannel, this),
                                 .keepRequests = plc.Options().keepRequests},
            kGatewayPort);
}

// Defined here because destroying the unique_ptrs in m_nodes needs the complete type Node.
PlcStation::~PlcStation() = default;

std::optional<FakeGateway::Channel> PlcStation::OpenGatewayChannel(const FakeGateway::OpenRequest& request)
{
    if (std::ranges::count(m_gatewayNodes, request.address, &FakeGateway::Node::address) == 0)
        return std::nullopt;
    const uint32_t bufferSize = std::min(request.bufferSize, m_plc.Options().bufferSize);
    // The handler never reads `token`; holding a copy is what makes the channel visible to
    // OpenChannelCount.
    return FakeGateway::Channel{bufferSize, m_plc.Options().bigEndian,
                                [this, bufferSize, token = m_channelToken](std::span<const uint8_t> message) {
                                    FakePlc::Answer answer = m_plc.Serve(message, bufferSize);
                                    // The exception leaves the reply behind, whereas Node::Serve
                                    // still returns it after closing the channels.
                                    if (answer.dropLink)
                                        throw FakeGateway::HangUp();
                                    return std::move(answer.reply);
                                }};
}

void PlcStation::DropLinks()
{
    for (const auto& each : m_nodes)
        each->Get().CloseChannels();
    if (m_gateway)
        m_gateway->Server().DropConnections();
}

void PlcStation::Restart()
{
    // The PLC forgets before the links end, so a client that reconnects after the break finds its
    // old session gone.
    m_plc.Restart();
    DropLinks();
}

size_t PlcStation::OpenChannelCount() const
{
    // Leaves out the station's own reference: with two handlers alive, use_count is 3 and the
    // result 2.
    auto count = static_cast<size_t>(m_channelToken.use_count() - 1);
    for (const auto& each : m_nodes)
        count += each->Get().OpenChannelCount();
    return count;
}

FakeNode& PlcStation::TcpNode()
{
    // On the gateway road m_nodes is empty, and at() throws std::out_of_range.
    return m_nodes.at(0)->Get();
}

FakeNode& PlcStation::UdpNode()
{
    return m_nodes.at(1)->Get();
}
} // namespace quorvin::test
