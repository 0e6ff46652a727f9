#pragma once

#include "tests/harness/SerialLine.h"
#include "tests/peers/OldPlcLinks.h"
#include "tests/peers/TcpServer.h"

#include <array>
#include <map>
#include <memory>

namespace quorvin::test
{
/// One controller. The routed link reaches one for each target id; all other links reach target 0.
struct OldTarget
{
    uint32_t projectId = 0x11223344;
    std::string projectName = "Plant.pro";
    uint8_t state = 1;
    uint32_t bufferSize = 0; ///< 0 makes the login reply a short one
    bool acceptsLogin = true;
    int logins = 0;
    int logouts = 0;
    std::map<uint16_t, OldBytes> areas;
    std::map<std::string, std::string> files;
    size_t readPartSize = 500;

    // The file that is being read or written.
    std::string openFile;
    size_t readOffset = 0;
};

/// A controller of the older generation on one link. It answers login, logout, state, identity and the file services;
/// SetService adds others.
class FakeOldPlc
{
public:
    struct Options
    {
        OldLink link = OldLink::Level4;
        bool motorola = false;
        uint16_t port = 0;  ///< 0 takes a free one
        int serialPort = 5; ///< the next one is taken too
        size_t replyBlockSize = 128;
        bool keepTraffic = true;
    };

    struct Fault
    {
        OldFault kind;
        int after = 0; ///< occasions that it lets pass first
        int times = 1;
        OldBytes raw;
    };

    /// Runs under the PLC's lock. The reader stands behind the service byte.
    using Service = std::function<void(OldTarget& target, OldReader& request, OldWriter& reply)>;

    /// Answers with status 0 and the rest of the request.
    static constexpr uint8_t kEchoService = 0xEE;

    explicit FakeOldPlc(const Options& options);
    ~FakeOldPlc();

    const Options& GetOptions() const { return m_options; }

    /// The TCP port, or the number of the serial port that the library has to open.
    uint16_t Port() const { return m_server ? m_server->Port() : m_line->Port(); }

    /// For the TCP links.
    TcpServer& Server() { return *m_server; }

    /// Adds or replaces a service. One that is unknown is answered with status 1.
    void SetService(uint8_t id, Service service);

    /// Reads or changes a target under the PLC's lock.
    auto With(const auto& access, uint32_t targetId = 0)
    {
        const std::lock_guard lock(m_mutex);
        return access(m_targets[targetId]);
    }

    OldTarget Target(uint32_t targetId = 0)
    {
        return With([](const OldTarget& target) { return target; }, targetId);
    }

    void Inject(Fault fault);

    /// How often a fault has struck.
    int Fired() const { return m_fired; }

    /// How many frames of that kind have arrived on a block link.
    int Received(OldFrame kind) const { return m_received[static_cast<size_t>(kind)]; }

    /// How many frames or messages have gone out on the link.
    int Sent() const { return m_sent; }

    /// Lets one delayed reply go, now or when it comes.
    void Release() { ++m_releases; }

    /// All that has arrived: the requests, and the bytes on the link.
    std::vector<OldBytes> Requests() const;
    OldBytes Wire() const;

private:
    /// A connection, or the serial line.
    struct Stream
    {
        std::function<OldBytes()> receive; ///< may come back empty
        std::function<void(const OldBytes&)> send;
        std::function<bool()> ended;
        std::function<void()> drop;
    };

    void ServeSocket(PeerSocket& socket);
    void ServeLine();
    void Serve(const Stream& stream);
    std::optional<OldBytes> Read(const Stream& stream, OldBytes& buffered, size_t size);
    std::optional<OldBytes> Answer(const Stream& stream, uint32_t targetId, const OldBytes& request);
    OldBytes Execute(uint32_t targetId, const OldBytes& request);
    std::optional<Fault> Strike(OldFault kind);

    const Options m_options;
    mutable std::mutex m_mutex;
    std::map<uint8_t, Service> m_services;
    std::map<uint32_t, OldTarget> m_targets;
    std::vector<Fault> m_faults;
    std::vector<OldBytes> m_requests;
    OldBytes m_wire;
    std::atomic<int> m_fired = 0;
    std::array<std::atomic<int>, static_cast<size_t>(OldFrame::Nak) + 1> m_received{};
    std::atomic<int> m_sent = 0;
    std::atomic<int> m_releases = 0;
    std::atomic<bool> m_stopping = false;
    std::unique_ptr<SerialLine> m_line;
    std::jthread m_lineThread;
    std::unique_ptr<TcpServer> m_server;
};
} // namespace quorvin::test
