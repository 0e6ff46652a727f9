// A channel whose other end the test plays package by package.
#pragma once

#include "tests/Components/Stack/Wire.h"

namespace quorvin::test
{
inline const Address kPeer{0x000B};

/// Between two addresses of one word.
inline constexpr size_t kBlockSize = 500;

class Conversation : public Runtime
{
public:
    static constexpr uint16_t kId = 0x0107;
    static constexpr uint32_t kBufferSize = 4000;

    /// `keys` are those of the channel layer's section. No time-out runs out unless the test advances the clock.
    explicit Conversation(const std::string& keys = "RetransmissionTimeout=100000\n")
        : Runtime("[CmpChannelMgr]\nChannelTimeoutMs=600000\n" + keys)
    {
    }

    RTS_RESULT Say(const Bytes& package, const Address& sender = kPeer) const
    {
        return wire.Put({node::kChannel, kSelf, sender, package});
    }

    /// The packages of one type among all that the client has sent since the last look.
    std::vector<Bytes> Heard(node::PackageType type)
    {
        std::vector<Bytes> packages = wire.Payloads(node::kChannel);
        std::erase_if(packages, [type](const Bytes& package) { return package[0] != type; });
        return packages;
    }

    /// The numbers in blocks or acknowledgements.
    std::vector<uint32_t> Numbers(node::PackageType type)
    {
        std::vector<uint32_t> numbers;
        for (const Bytes& package : Heard(type))
            numbers.push_back(node::Get(package, 4, 4));
        return numbers;
    }

    /// Gives the id of the request.
    uint32_t BeginOpen(ChannelUser& user)
    {
        EXPECT_EQ(user.BeginOpen(kPeer, kBufferSize), ERR_PENDING);
        return node::Get(Heard(node::kOpenRequest).at(0), 8, 4);
    }

    void Open(ChannelUser& user, uint16_t id = kId)
    {
        Say(node::OpenResponse({.requestId = BeginOpen(user), .channel = id, .bufferSize = kBufferSize}));
        EXPECT_EQ(user.PollOpen(), ERR_OK);
    }

    /// Opens `channel` and sends a request of one block.
    void Ask()
    {
        Open(channel);
        EXPECT_EQ(channel.Send({1}), ERR_OK);
        wire.Packets();
    }

    /// The blocks that answer Ask.
    static std::vector<Bytes> Blocks(const Bytes& reply, uint16_t id = kId)
    {
        return node::ServerBlocks(id, 1, 1, reply, kBlockSize);
    }

    static Bytes ClientClose(uint16_t reason, uint16_t id = kId)
    {
        Bytes package = Hex("c4 00 0101 00000000");
        node::Put(package, id, 2);
        node::Put(package, reason, 2);
        return node::Sealed(package);
    }

    Wire wire;
    ChannelUser channel;
};
} // namespace quorvin::test
