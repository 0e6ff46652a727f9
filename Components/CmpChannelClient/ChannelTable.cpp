#include "Components/CmpChannelClient/ChannelTable.h"

#include <algorithm>

namespace channel_client
{

template <typename Predicate>
Channel* ChannelTable::Find(Predicate predicate)
{
    const auto found = std::ranges::find_if(m_channels, predicate);
    return found != m_channels.end() ? &*found : nullptr;
}

RTS_UI16 ChannelTable::Add(Channel channel)
{
    if (m_channels.size() >= UINT16_MAX)
        return 0;
    do
        channel.number = ++m_lastNumber;
    while (channel.number == 0 || Find([this](const Channel& other) { return other.number == m_lastNumber; }));
    return m_channels.emplace_back(std::move(channel)).number;
}

void ChannelTable::Release(Channel& channel)
{
    if (channel.references == 0)
        LogError("<file>%s</file> (<line>%d</line>) FATAL ERROR: Channel references already 0", kSourceName, __LINE__);
    else if (--channel.references == 0 && !channel.owned)
        m_channels.remove_if([gone = &channel](const Channel& other) { return &other == gone; });
}

Channel* ChannelTable::FindByNumber(RTS_UI16 number)
{
    return Find([number](const Channel& channel) { return channel.number == number && channel.owned; });
}

Channel* ChannelTable::FindOpen(const RouterPeerAddress& peer, RTS_UI16 peerId)
{
    if (peer.length > MAX_NODEADDR_LEN)
    {
        LogError("ChannelBufferMatchesAddress: length of peeraddress exceeds MAX_NODEADDR_LEN");
        return nullptr;
    }
    return Find(
        [&](const Channel& channel) { return channel.peerId == peerId && !channel.closing && channel.peer.Is(peer); });
}

Channel* ChannelTable::FindByBuffer(const ChannelBuffer* buffer)
{
    Channel* found = Find([buffer](const Channel& channel) { return channel.Buffer() == buffer; });
    if (found == nullptr)
        LogError(m_channels.empty() ? "<file>%s</file> (<line>%d</line>) FATAL ERROR: Channel list is empty"
                                    : "<file>%s</file> (<line>%d</line>) FATAL ERROR: Channel not in list",
                 kSourceName, __LINE__);
    return found;
}

} // namespace channel_client
