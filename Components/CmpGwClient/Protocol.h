// The gateway protocol's framing. All fields are little-endian.
#pragma once

#include <array>
#include <compare>
#include <vector>

#include "quorvin/Types.h"
#include "support/Bytes.h"

namespace gateway
{

using Body = std::vector<std::byte>;

inline constexpr size_t kHeaderSize = 16;

struct ProtocolVersion
{
    RTS_UI16 major = 0;
    RTS_UI16 minor = 0;

    auto operator<=>(const ProtocolVersion&) const = default; // NOLINT(modernize-use-nullptr): a false alarm
};

inline constexpr ProtocolVersion kOldestVersion{0, 2};
inline constexpr ProtocolVersion kVersionWithChannelFlags{0, 3};
inline constexpr ProtocolVersion kVersionWithRelativeAddresses{0, 4};
inline constexpr ProtocolVersion kVersionWithVendorNames{1, 0};
inline constexpr ProtocolVersion kFirstUnsupportedVersion{2, 0};

struct Service
{
    RTS_UI16 group;
    RTS_UI16 command;
};

inline constexpr Service kServiceVersion{1, 1};
inline constexpr Service kServiceConnect{1, 2};
inline constexpr Service kServiceKeepAlive{1, 16};
inline constexpr Service kServiceResolveAll{0x0101, 1};
inline constexpr Service kServiceResolveName{0x0101, 2};
inline constexpr Service kServiceResolveAddress{0x0101, 3};
inline constexpr Service kServiceResolveBlockDriverAddress{0x0101, 5};
inline constexpr Service kServiceOpenChannel{3, 1};
inline constexpr Service kServiceCloseChannel{3, 2};
inline constexpr Service kServiceSend{3, 3};

struct GwRequestHeader
{
    Service service;
    RTS_UI32 requestId;
    RTS_UI32 bodySize;
};

enum class ReplyKind : RTS_UI16
{
    Final = 1,
    Partial = 2,
    Progress = 3
};

struct GwReplyHeader
{
    RTS_UI32 requestId = 0;
    ReplyKind kind{};
    RTS_RESULT result = ERR_OK;
    RTS_UI32 bodySize = 0;
};

struct Reply
{
    GwReplyHeader header;
    Body body;
};

/// A packet on its way out.
class GwPacket
{
public:
    GwPacket(Service service, RTS_UI32 requestId, Body body = {});

    RTS_UI32 RequestId() const { return m_requestId; }
    size_t Size() const { return kHeaderSize + m_body.size(); }
    size_t Sent() const { return m_sent; }

    /// The rest of the header, or else of the body: the two go to the transport in calls of their own.
    ByteView Unsent() const;
    void Advance(size_t count) { m_sent += count; }

private:
    std::array<std::byte, kHeaderSize> m_header{};
    Body m_body;
    RTS_UI32 m_requestId;
    size_t m_sent = 0;
};

/// A reply on its way in.
class GwReplyBuffer
{
public:
    /// Where the next bytes belong. The body grows as it arrives, whatever size was announced; that may throw.
    MutableByteView Room();
    void Advance(size_t count);

    size_t Received() const { return m_received; }
    bool Complete() const { return m_received == Size(); }

    /// These two hold once the header has arrived.
    const GwReplyHeader& Header() const { return m_reply.header; }
    uint64_t Size() const { return uint64_t{kHeaderSize} + m_reply.header.bodySize; }

    /// Hands over the complete reply and starts on the next.
    Reply Take();

private:
    std::array<std::byte, kHeaderSize> m_header{};
    Reply m_reply;
    size_t m_received = 0;
};

} // namespace gateway
