// The controller's side of each link protocol of the older generation.
#pragma once

#include "tests/peers/OldPlcCodec.h"

#include <functional>
#include <optional>

namespace quorvin::test
{
enum class OldLink
{
    Level4,
    Level2,
    Routed,
    Serial,
    TcpCoupler, ///< little-endian only
    TcpCouplerAc,
    SerialCoupler
};

constexpr bool IsSerial(OldLink link)
{
    return link == OldLink::Serial || link == OldLink::SerialCoupler;
}

constexpr bool IsCoupler(OldLink link)
{
    return link == OldLink::TcpCoupler || link == OldLink::TcpCouplerAc || link == OldLink::SerialCoupler;
}

enum class OldFault
{
    // These strike a request.
    Delay,  ///< it is carried out, but the reply waits for FakeOldPlc::Release
    Silent, ///< it is neither carried out nor answered
    Drop,   ///< the connection ends instead; a serial line stays silent
    Raw,    ///< the fault's bytes go out in place of the framed reply

    // These strike a block.
    Nak,         ///< a block of a request is refused
    NakInstead,  ///< level 2: a NAK goes out in place of a block of a reply
    BadChecksum, ///< level 2: a block of a reply is damaged
    BadNumber,   ///< a block of a reply has the wrong number
    Cut,         ///< a block of a reply comes without its data
    NoFinalAck   ///< a NAK ends the exchange
};

/// A frame of the block links.
enum class OldFrame
{
    Data,
    Damaged, ///< level 2: its checksum fails
    Cut,     ///< only its header goes out
    Ack,
    Nak
};

/// One connection, or the serial line.
struct OldSession
{
    OldLink link;
    bool motorola;
    size_t replyBlockSize;

    /// Waits for that many bytes; nothing when the session is over.
    std::function<std::optional<OldBytes>(size_t size)> read;
    std::function<void(const OldBytes& bytes)> write;

    /// The reply; nothing for none.
    std::function<std::optional<OldBytes>(uint32_t targetId, const OldBytes& request)> execute;
    std::function<bool(OldFault fault)> strikes;

    /// Each frame of a block link as it arrives.
    std::function<void(OldFrame kind)> received;
};

/// Returns when the session is over.
void ServeOldLink(const OldSession& session);
} // namespace quorvin::test
