#pragma once

#include "tests/harness/Wait.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvin::test
{
struct Endpoint
{
    std::string ip;
    uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

struct Datagram
{
    Endpoint sender;
    std::vector<uint8_t> bytes;
};

/// A blocking TCP or UDP socket for fake peers, which shares no code with the library. One thread may send while
/// another receives; closing is for the owner alone, and Interrupt for anyone.
class PeerSocket
{
public:
    using Timeout = std::chrono::milliseconds;

    /// For a handler that waits until its client leaves or its server stops.
    static constexpr Timeout kForever = std::chrono::hours(24);
    static constexpr char kAnyIp[] = "0.0.0.0";
    static constexpr char kLoopbackIp[] = "127.0.0.1";

    /// Port 0 takes a free port. Both throw when they cannot bind.
    static PeerSocket Listen(uint16_t port = 0, const std::string& ip = kAnyIp);

    /// May broadcast. Only a socket on kAnyIp or on the broadcast address receives broadcasts on every build.
    static PeerSocket Udp(uint16_t port = 0, const std::string& ip = kAnyIp, bool sharePort = false);

    /// An empty socket when the connection is refused.
    static PeerSocket Connect(const Endpoint& server);

    PeerSocket() = default;
    PeerSocket(PeerSocket&& other) noexcept;
    PeerSocket& operator=(PeerSocket&& other) noexcept;
    ~PeerSocket() { Close(); }

    explicit operator bool() const { return m_handle != kNone; }
    uint16_t Port() const;
    const Endpoint& Remote() const { return m_remote; }

    /// An empty socket when nobody comes in time.
    PeerSocket Accept(Timeout timeout = kPatience);

    /// Connections start with TCP_NODELAY on, so that split sends stay split.
    void SetNoDelay(bool on);

    /// Sends everything; false when the connection has ended.
    bool Send(std::span<const uint8_t> bytes);

    /// What has arrived, as soon as there is anything. Empty when the time is up or the connection has ended.
    std::vector<uint8_t> Receive(Timeout timeout = kPatience, size_t maxSize = kMaxChunk);

    /// Nothing unless all bytes come in time; those that did come are lost then.
    std::optional<std::vector<uint8_t>> ReceiveExactly(size_t size, Timeout timeout = kPatience);

    bool SendTo(const Endpoint& receiver, std::span<const uint8_t> bytes);
    std::optional<Datagram> ReceiveFrom(Timeout timeout = kPatience);

    /// True once a transfer has found the connection closed or reset, and after Interrupt.
    bool Ended() const { return m_ended; }

    /// Makes running and later waits give up.
    void Interrupt() { m_ended = true; }
    void Close();

    /// Closes with a reset.
    void Abort();

private:
    enum class Direction
    {
        In,
        Out
    };
    enum class Option
    {
        ReuseAddress,
        Broadcast,
        NoDelay
    };

    static constexpr intptr_t kNone = -1;
    static constexpr size_t kMaxChunk = 65536;

    explicit PeerSocket(intptr_t handle) : m_handle(handle) {}
    void BindOrThrow(const Endpoint& local);
    void PrepareConnection(const Endpoint& remote);
    bool Await(Direction direction, Timeout timeout) const;

    // The operating system's half. A transfer gives the bytes moved, or -1.
    static intptr_t OsCreate(bool stream);
    static bool OsWouldBlock();
    void OsClose() const;
    void OsSetOption(Option option, bool on) const;
    void OsSetNonBlocking() const;
    void OsResetOnClose() const;
    bool OsBind(const Endpoint& local) const;
    bool OsListen() const;
    bool OsConnect(const Endpoint& server) const;
    intptr_t OsAccept(Endpoint& remote) const;
    bool OsPoll(Direction direction, Timeout timeout) const;
    ptrdiff_t OsSend(std::span<const uint8_t> bytes, const Endpoint* receiver) const;
    ptrdiff_t OsReceive(std::span<uint8_t> buffer, Endpoint* sender) const;

    intptr_t m_handle = kNone;
    Endpoint m_remote;
    std::atomic<bool> m_ended = false;
};
} // namespace quorvin::test
