#include "tests/peers/ServerChannel.h"

#include <stdexcept>
#include <utility>

namespace quorvin::test::node
{
namespace
{
constexpr int kBlocksPerAck = 2;
constexpr size_t kChecksumOffset = 16;

void Expect(bool condition, const char* violation)
{
    if (!condition)
        throw std::logic_error(violation);
}
} // namespace

ServerChannel::ServerChannel(uint16_t id, size_t blockSize, size_t bufferSize, const ChannelTuning& tuning)
    : m_id(id), m_blockSize(blockSize), m_bufferSize(bufferSize), m_tuning(tuning)
{
}

std::optional<Bytes> ServerChannel::Receive(const Bytes& package)
{
    Expect(package.at(1) & kFromClientFlag, "package without the client's flag");
    if (package[0] == kAck)
        Acknowledge(Get(package, 4, 4));
    if (package[0] != kBlock)
        return std::nullopt;

    Acknowledge(Get(package, 8, 4));
    m_lastBlock = Clock::now();
    const uint32_t number = Get(package, 4, 4);
    if (number <= m_lastInOrder)
    {
        m_acksOwed = kBlocksPerAck;
        return std::nullopt;
    }
    if (number > m_lastInOrder + 1)
    {
        m_early[number] = package;
        return std::nullopt;
    }

    std::optional<Bytes> request = Append(package);
    while (const auto next = m_early.extract(m_lastInOrder + 1))
    {
        Expect(!request, "block past the end of the request");
        request = Append(next.mapped());
    }
    return request;
}

void ServerChannel::Acknowledge(uint32_t number)
{
    Expect(number < m_firstOutgoing + m_inFlight, "acknowledgement of an unsent block");
    for (; m_firstOutgoing <= number; ++m_firstOutgoing, --m_inFlight)
    {
        m_outgoing.pop_front();
        m_lastProgress = Clock::now();
    }
}

std::optional<Bytes> ServerChannel::Append(const Bytes& block)
{
    ++m_lastInOrder;
    ++m_acksOwed;
    const bool first = block[1] & kFirstBlockFlag;
    Expect(first == m_request.empty(), "misplaced flag of the first block");
    if (first)
    {
        m_requestSize = Get(block, kBlockHeadSize, 4);
        m_requestCrc = Get(block, kChecksumOffset, 4);
        Expect(m_requestSize <= m_bufferSize, "request above the granted size");
        m_request.reserve(m_requestSize);
    }
    m_request.insert(m_request.end(), block.begin() + (first ? kFirstBlockHeadSize : kBlockHeadSize), block.end());

    const bool last = m_request.size() >= m_requestSize;
    Expect(last ? block.size() <= m_blockSize : block.size() == m_blockSize, "wrong block size");
    if (!last)
        return std::nullopt;
    Expect(m_request.size() == m_requestSize && Crc32(m_request) == m_requestCrc, "damaged request");
    return std::exchange(m_request, {});
}

void ServerChannel::Reply(const Bytes& message, bool spoilChecksum)
{
    const auto firstNumber = static_cast<uint32_t>(m_firstOutgoing + m_outgoing.size());
    std::vector<Bytes> blocks = ServerBlocks(m_id, firstNumber, m_lastInOrder, message, m_blockSize);
    if (spoilChecksum)
        blocks[0][kChecksumOffset] ^= 1;
    std::move(blocks.begin(), blocks.end(), std::back_inserter(m_outgoing));
}

std::vector<Bytes> ServerChannel::TakeDue()
{
    const Clock::time_point now = Clock::now();
    std::vector<Bytes> due;
    if (m_inFlight > 0 && now - m_lastProgress >= m_tuning.resendAfter)
        due.assign(m_outgoing.begin(), m_outgoing.begin() + m_inFlight);
    while (HasUnsentBlocks() && m_inFlight < m_tuning.window)
        due.push_back(m_outgoing[m_inFlight++]);

    if (!due.empty())
        m_lastProgress = now;
    else if (m_acksOwed >= kBlocksPerAck || (m_acksOwed > 0 && now - m_lastBlock >= m_tuning.ackDelay))
        due.push_back(ServerAck(m_id, m_lastInOrder));
    else if (m_acksOwed == 0 && now - m_lastSent >= m_tuning.keepAliveAfter)
        due.push_back(ServerKeepAlive(m_id));

    if (!due.empty())
    {
        m_acksOwed = 0;
        m_lastSent = now;
    }
    return due;
}
} // namespace quorvin::test::node
