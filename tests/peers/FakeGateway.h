#pragma once

#include "tests/peers/TcpServer.h"

#include <deque>
#include <map>

namespace quorvin::test
{
/// A gateway's side of the protocol, with a codec of its own. TcpGateway and ShmGateway put it behind a transport.
class FakeGateway
{
public:
    using Bytes = std::vector<uint8_t>;
    using Address = std::vector<uint16_t>;

    /// The service group in the high half, the command in the low one.
    enum class Service : uint32_t
    {
        Version = 0x0001'0001,
        Connect = 0x0001'0002,
        KeepAlive = 0x0001'0010,
        ResolveAll = 0x0101'0001,
        ResolveName = 0x0101'0002,
        ResolveAddress = 0x0101'0003,
        ResolveBlockAddress = 0x0101'0005,
        Open = 0x0003'0001,
        Close = 0x0003'0002,
        Send = 0x0003'0003
    };

    enum class Kind : uint16_t
    {
        Final = 1,
        Partial = 2,
        Progress = 3
    };

    enum class Fault
    {
        Refuse,    ///< answers kRefusal
        Silent,    ///< never answers, but goes on with later requests
        Late,      ///< answers, and reads on, after Release
        Progress,  ///< Late, after a progress report of kProgress*
        Split,     ///< sends the answer in pieces of three bytes
        Cut,       ///< sends half the answer and ends the connection
        Drop,      ///< ends the connection
        LastWords, ///< answers and ends the connection
        WrongId,   ///< answers under an id that nobody has asked with
        ShortBody  ///< leaves out the body's last byte
    };

    static constexpr uint16_t kRefusal = 0x0123;
    static constexpr uint16_t kUnknownChannel = 0x0124;
    static constexpr uint16_t kProgressStatus = 7;
    static constexpr uint8_t kProgressShift = 2;
    static constexpr uint32_t kProgressDone = 40;
    static constexpr uint32_t kProgressTotal = 160;

    struct Node
    {
        Address address;
        Address parent;
        uint32_t channels = 0;
        uint32_t targetType = 0;
        uint32_t targetId = 0;
        uint32_t targetVersion = 0;
        std::u16string name;
        std::u16string device;
        std::u16string vendor;
        Bytes blockAddress;

        bool operator==(const Node&) const = default;
    };

    struct Request
    {
        Service service;
        uint32_t id;
        Bytes body;
    };

    struct OpenRequest
    {
        uint16_t addressType = 0;
        uint16_t relativeReference = 0;
        Address address;
        uint32_t bufferSize = 0;
    };

    /// Answers one message of a channel, or with nothing leaves it unanswered. It runs on its connection's thread, and
    /// is destroyed when the channel or the connection closes.
    using MessageHandler = std::function<std::optional<Bytes>(std::span<const uint8_t> message)>;

    /// A handler throws it to end the connection.
    struct HangUp
    {
    };

    struct Channel
    {
        uint32_t bufferSize = 0;
        uint8_t flags = 0;
        MessageHandler handler;
    };

    /// Nothing refuses the channel.
    using ChannelFactory = std::function<std::optional<Channel>(const OpenRequest&)>;

    /// Grants half the size asked for and flags 1, and answers each message with its bytes reversed.
    static std::optional<Channel> MirrorChannel(const OpenRequest& request);
    static std::vector<Node> SampleNodes();

    struct Options
    {
        uint16_t major = 1;
        uint16_t minor = 0;
        std::vector<Node> nodes = SampleNodes();
        ChannelFactory openChannel = MirrorChannel;
        bool keepRequests = true;
    };

    /// One connection, as a transport offers it.
    class Stream
    {
    public:
        virtual ~Stream() = default;

        /// Waits for more bytes; empty once the connection has ended.
        virtual Bytes Read() = 0;
        virtual bool Write(std::span<const uint8_t> bytes) = 0;
        virtual bool Ended() const = 0;
    };

    explicit FakeGateway(Options options) : m_options(std::move(options)) {}

    /// Returns when the connection has to end.
    void Serve(Stream& stream);

    /// Each injection is used up by the next request of that service, on any connection.
    void Inject(Service service, Fault fault);

    /// Sends what `script` gives in place of the answer.
    using Script = std::function<Bytes(const Request&)>;
    void Inject(Service service, Script script);

    int Fired() const { return m_fired; }

    /// Lets one answer go that is, or will be, held back.
    void Release() { ++m_releases; }

    std::vector<Request> Requests(Service service) const;

    // For scripts.
    static Bytes Frame(uint32_t id, Kind kind, uint16_t result, const Bytes& body = {});
    static Bytes NodeList(const std::vector<Node>& nodes, bool withVendor);

private:
    class Session;

    struct Injection
    {
        std::optional<Fault> fault;
        Script script;
    };

    Injection Receive(const Request& request);
    bool AwaitRelease(const Stream& stream);

    const Options m_options;
    mutable std::mutex m_mutex;
    std::map<Service, std::deque<Injection>> m_injections;
    std::vector<Request> m_requests;
    std::atomic<int> m_fired = 0;
    std::atomic<int> m_releases = 0;
};

class TcpGateway : public FakeGateway
{
public:
    TcpGateway() : TcpGateway(Options()) {}
    explicit TcpGateway(Options options, uint16_t port = 0);

    uint16_t Port() const { return m_server.Port(); }
    TcpServer& Server() { return m_server; }

private:
    TcpServer m_server;
};
} // namespace quorvin::test
