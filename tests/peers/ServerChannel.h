#pragma once

#include <chrono>
#include <deque>
#include <map>

#include "tests/peers/NodeCodec.h"

namespace quorvin::test::node
{
struct ChannelTuning
{
    size_t window = 8;
    std::chrono::milliseconds resendAfter{500};
    std::chrono::milliseconds ackDelay{10}; ///< for a single block; every second one is acknowledged at once
    std::chrono::milliseconds keepAliveAfter{1000};
};

/// The server's end of the block protocol: packages in, packages out, and no thread or link of its own.
class ServerChannel
{
public:
    ServerChannel(uint16_t id, size_t blockSize, size_t bufferSize, const ChannelTuning& tuning);

    /// Gives the request that this package completes. Throws std::logic_error when the client breaks the protocol.
    std::optional<Bytes> Receive(const Bytes& package);

    void Reply(const Bytes& message, bool spoilChecksum);

    /// The packages to send now.
    std::vector<Bytes> TakeDue();
    size_t BufferSize() const { return m_bufferSize; }
    bool HasUnsentBlocks() const { return m_inFlight < m_outgoing.size(); }

private:
    using Clock = std::chrono::steady_clock;

    void Acknowledge(uint32_t number);
    std::optional<Bytes> Append(const Bytes& block);

    uint16_t m_id;
    size_t m_blockSize;
    size_t m_bufferSize;
    ChannelTuning m_tuning;

    std::deque<Bytes> m_outgoing; ///< not yet acknowledged
    size_t m_inFlight = 0;
    uint32_t m_firstOutgoing = 1;
    Clock::time_point m_lastProgress;
    Clock::time_point m_lastSent = Clock::now();

    std::map<uint32_t, Bytes> m_early;
    Bytes m_request;
    size_t m_requestSize = 0;
    uint32_t m_requestCrc = 0;
    uint32_t m_lastInOrder = 0;
    int m_acksOwed = 0;
    Clock::time_point m_lastBlock;
};
} // namespace quorvin::test::node
