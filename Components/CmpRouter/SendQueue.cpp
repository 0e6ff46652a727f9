#include "Components/CmpRouter/SendQueue.h"

#include <algorithm>

#include "Components/SysTime/SysTime.h"

namespace router
{
namespace
{

constexpr size_t kMaxPerInterface = 3;
constexpr RTS_UI32 kMaxWaitMs = 3000;

RTS_RESULT HandToDriver(const NetworkInterfaceEntry& network, const BlockAddress& receiver, ByteView bytes)
{
    return network.info.pfSend(network.info.hDriver, receiver, bytes.data(), static_cast<RTS_UI32>(bytes.size()));
}

} // namespace

RTS_RESULT SendQueue::SendOnInterface(const NetworkInterfaceEntry& network, const BlockAddress& receiver,
                                      const Datagram& datagram, bool queueIfBusy)
{
    DatagramBuffer buffer;
    const ByteView bytes = WriteDatagram(datagram, buffer);
    if (bytes.empty())
        return ERR_MSGSIZE;

    const bool waitsItsTurn = queueIfBusy && CountFor(network) > 0;
    const RTS_RESULT result = waitsItsTurn ? ERR_NO_BUFFER : HandToDriver(network, receiver, bytes);
    return result == ERR_NO_BUFFER && queueIfBusy ? QueueDatagram(network, receiver, bytes) : result;
}

void SendQueue::ResendQueuedPackets()
{
    for (size_t index = 0; index < m_count;)
    {
        const Waiting& waiting = m_waiting[index];
        const bool sent =
            HandToDriver(*waiting.network, waiting.receiver, {waiting.bytes.data(), waiting.size}) == ERR_OK;
        if (sent || SysTimeGetMs() - waiting.since > kMaxWaitMs)
        {
            Remove(index);
            index = 0;
        }
        else
        {
            ++index;
        }
    }
}

void SendQueue::Discard(const NetworkInterfaceEntry& network)
{
    for (size_t index = m_count; index-- > 0;)
    {
        if (m_waiting[index].network == &network)
            Remove(index);
    }
}

size_t SendQueue::CountFor(const NetworkInterfaceEntry& network) const
{
    return std::ranges::count(std::span(m_waiting).first(m_count), &network, &Waiting::network);
}

RTS_RESULT SendQueue::QueueDatagram(const NetworkInterfaceEntry& network, const BlockAddress& receiver, ByteView bytes)
{
    if (m_count == kCapacity || CountFor(network) == kMaxPerInterface)
        return ERR_NO_BUFFER;
    Waiting& waiting = m_waiting[m_count++];
    waiting = {.network = &network, .receiver = receiver, .since = SysTimeGetMs(), .size = bytes.size()};
    std::ranges::copy(bytes, waiting.bytes.begin());
    return ERR_OK;
}

void SendQueue::Remove(size_t index)
{
    std::shift_left(m_waiting.begin() + index, m_waiting.begin() + m_count, 1);
    --m_count;
}

} // namespace router
