// The packages that open and close a channel.
#pragma once

#include <optional>

#include "Components/CmpChannelClient/CmpChannelClient.h"
#include "Components/CmpCommunicationLib/CmpCommunicationLib.h"

namespace channel_client
{

enum MetaType : RTS_UI8
{
    kOpenResponse = 0x83,
    kPeerClose = 0x84,
    kOpenRequest = 0xC3,
    kClose = 0xC4,
};

/// A RouterPeerAddress that owns its words.
struct Peer
{
    /// Nothing for an address that is too long.
    static std::optional<Peer> From(const RouterPeerAddress& address);

    RouterPeerAddress Address() const { return {type, reference, node.length, node.words}; }
    bool Is(const RouterPeerAddress& other) const;

    RouterAddressType type;
    RTS_I32 reference;
    NodeAddress node;
};

struct OpenResponse
{
    RTS_UI32 requestId;
    RTS_RESULT refusal; ///< ERR_OK: granted
    RTS_UI16 channelId;
    RTS_UI32 bufferSize;
    bool bigEndian;
    RTS_UI8 totalAddressLength; ///< as the peer counts it, which is as AddressLengthTowards does
};

struct PeerClose
{
    RTS_UI16 channelId;
    RTS_RESULT reason;
};

/// The total address length in words that an open request names, and that the peer answers with its own idea of.
RTS_UI8 AddressLengthTowards(RouterHandle router, const Peer& peer);

std::optional<OpenResponse> ParseOpenResponse(ByteView package);
std::optional<PeerClose> ParsePeerClose(ByteView package);

RTS_RESULT SendOpenRequest(const Peer& peer, RTS_UI32 requestId, RTS_UI32 bufferSize);
void SendClose(RouterHandle router, const Peer& peer, RTS_UI16 channelId, RTS_RESULT reason);

} // namespace channel_client
