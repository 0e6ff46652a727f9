// CmpBlkDrvTcp: carries router datagrams over TCP, with one connection per peer. It accepts connections, and makes
// one when the router first sends to a peer. Loaded on demand.
#pragma once

#include "Components/CmpRouter/CmpRouter.h"
#include "support/ByteWriter.h"

namespace blkdrv::tcp
{

inline constexpr RTS_UI32 kAddressSize = 6;
inline constexpr RTS_UI8 kAddressBits = 8 * kAddressSize;

/// The block address of a peer. `ip` is in network order, `port` is not.
inline BlockAddress MakeBlockAddress(RTS_UI32 ip, RTS_UI16 port)
{
    BlockAddress address{.length = kAddressSize};
    ByteWriter(AsMutableBytes(address.bytes, kAddressSize), std::endian::big).U16(port).Bytes(AsBytes(&ip, sizeof(ip)));
    return address;
}

} // namespace blkdrv::tcp

extern "C" QUORVIN_API RTS_RESULT CmpBlkDrvTcp__Entry(ComponentInitStruct* init);
