#include "Components/CmpBlkDrvUdp/Network.h"

namespace blkdrv::udp
{
namespace
{

constexpr RTS_UI32 kByteBits = 8;

RTS_UI32 ClassHostMask(RTS_UI32 ip)
{
    constexpr RTS_UI32 kLoopbackOctet = 127;
    constexpr RTS_UI32 kFirstClassCOctet = 192;
    const RTS_UI32 firstOctet = ip >> 24;
    if (firstOctet < kLoopbackOctet)
        return 0x00FFFFFF;
    return firstOctet > kLoopbackOctet && firstOctet < kFirstClassCOctet ? 0x0000FFFF : 0x000000FF;
}

} // namespace

Network Network::Around(RTS_UI32 ip, std::optional<RTS_UI32> configuredMask, RTS_UI32 adapterMask)
{
    const RTS_UI32 mask = configuredMask.value_or(adapterMask != 0 ? adapterMask : ~ClassHostMask(ip));
    return {.ip = ip, .hostMask = ~mask, .adapterMask = adapterMask};
}

RTS_UI32 Network::AddressBits() const
{
    return std::countr_one(hostMask) + kPortIndexBits;
}

RTS_UI32 Network::AddressSize() const
{
    return (AddressBits() + kByteBits - 1) / kByteBits;
}

BlockAddress Network::BlockAddressOf(const Station& station) const
{
    BlockAddress address{.length = AddressSize()};
    RTS_UI64 number = RTS_UI64{station.portIndex} << std::countr_one(hostMask) | (station.ip & hostMask);
    for (RTS_UI32 i = address.length; i-- > 0; number >>= kByteBits)
        address.bytes[i] = static_cast<RTS_UI8>(number);
    return address;
}

std::optional<Station> Network::StationAt(const BlockAddress& address) const
{
    RTS_UI64 number = 0;
    for (const RTS_UI8 byte : std::span(address.bytes, address.length))
        number = number << kByteBits | byte;
    const Station station{.ip = (ip & ~hostMask) | static_cast<RTS_UI32>(number & hostMask),
                          .portIndex = static_cast<RTS_UI32>((number >> std::countr_one(hostMask)) % kPortCount)};
    if (address.length == 0 || station == Station{BroadcastIp(), kPortCount - 1})
        return std::nullopt;
    return station;
}

} // namespace blkdrv::udp
