#include "Components/CmpRouter/BroadcastHistory.h"

#include <algorithm>

#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/SysTime/SysTime.h"

namespace router
{
namespace
{

constexpr RTS_UI32 kRememberMs = 10000;

} // namespace

BroadcastId BroadcastHistory::MakeId(ByteView ownAddress) const
{
    const RTS_UI32 now = SysTimeGetMs();
    std::array<std::byte, sizeof(now)> time;
    StoreInteger<RTS_UI32>(time, now, std::endian::little);

    BroadcastId id = CRC16Update(CRC16Init(), time.data(), time.size());
    id = CRC16Update(id, ownAddress.data(), ownAddress.size());
    if (id == 0)
        id = static_cast<BroadcastId>(now | 1);
    while (id == 0 || Knows(id, now))
        ++id;
    return id;
}

bool BroadcastHistory::CheckLoopDetection(BroadcastId id)
{
    const RTS_UI32 now = SysTimeGetMs();
    if (id == 0)
        return true;
    if (Knows(id, now))
        return false;
    const auto age = [now](const Entry& entry) { return entry.id == 0 ? UINT32_MAX : now - entry.arrival; };
    *std::ranges::max_element(m_entries, {}, age) = {id, now};
    return true;
}

void BroadcastHistory::Forget(BroadcastId id)
{
    std::ranges::replace(m_entries, id, Entry{}, &Entry::id);
}

bool BroadcastHistory::Knows(BroadcastId id, RTS_UI32 now) const
{
    return std::ranges::any_of(
        m_entries, [&](const Entry& entry) { return entry.id == id && now - entry.arrival <= kRememberMs; });
}

} // namespace router
