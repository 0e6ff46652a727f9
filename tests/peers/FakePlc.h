// A current-generation PLC: it takes a request and gives the reply. It knows identification, login and echo itself;
// files, applications and symbols are units that add their services to it, and PlcStation puts it on a network.
// It calls nothing of the library, so host tests can use it too.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "tests/peers/NodeCodec.h"
#include "tests/peers/PlcCodec.h"

namespace quorvin::test
{
enum class PlcFault
{
    // The request is not carried out.
    Silent,
    DropLink,     ///< the channel, or the connection to the gateway, ends
    OtherService, ///< an empty reply of another service
    Error,        ///< nothing but an error tag
    Unsupported,  ///< nothing but the error tag for an unknown service
    Empty,        ///< no tags

    // The request is carried out, and its reply spoilt.
    CutHeader,   ///< 15 bytes
    CutContent,  ///< the last bytes are missing
    HugeHeader,  ///< the header's size points past the message
    HugeContent, ///< so does the content's
    CutTag,      ///< the header is right, but the last tag runs past the content
};

struct FakePlcOptions
{
    bool bigEndian = false;
    uint32_t bufferSize = 512000; ///< the most that it grants
    node::Identity identity{.name = u"Plc"};

    /// With a user, a login has to bring it and the password, and every other service a session.
    std::string user;
    std::string password;
    std::string loginKey = "0123456789abcdefghijklmnopqrstuv";

    bool keepRequests = true;
};

/// Any thread may call it. A request that breaks the protocol fails the running test.
class FakePlc
{
public:
    /// Runs under the PLC's lock.
    using Handler = std::function<void(const plc::Request& request, plc::Reply& reply)>;

    /// What a transport has to do about a request.
    struct Answer
    {
        std::optional<plc::Bytes> reply;
        bool dropLink = false;
    };

    /// The error for a request without a valid session.
    static constexpr uint16_t kNoSession = 0x19;

    explicit FakePlc(FakePlcOptions options = {});

    const FakePlcOptions& Options() const { return m_options; }

    /// `bufferSize` is what the request's channel was granted.
    Answer Serve(std::span<const uint8_t> message, uint32_t bufferSize);

    // For units. They guard their state with the PLC's lock, and live as long as requests can come.
    void Handle(plc::Service service, Handler handler);
    void OnRestart(std::function<void()> forget);
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_mutex); }

    /// Forgets all sessions and whatever else the units do not keep. PlcStation::Restart also ends the links.
    void Restart();

    /// An injection lets `skip` requests of the service pass and strikes the next. Several take their turns in order.
    void Inject(plc::Service service, PlcFault fault, int skip = 0);

    /// `script` answers in place of the service.
    void Inject(plc::Service service, Handler script, int skip = 0);

    /// The injections that have struck.
    int Fired() const;

    int Count(plc::Service service) const;
    std::vector<plc::Request> Requests(plc::Service service) const;
    size_t SessionCount() const;

private:
    struct Injection
    {
        int skip = 0;
        std::optional<PlcFault> fault;
        Handler script;
    };

    Injection TakeInjection(plc::Service service);
    Answer Respond(const plc::Request& request, uint32_t bufferSize);
    void Dispatch(const plc::Request& request, plc::Reply& reply);

    void Identify(plc::Reply& reply) const;
    void Login(const plc::Request& request, plc::Reply& reply);

    const FakePlcOptions m_options;
    mutable std::recursive_mutex m_mutex;
    std::map<plc::Service, Handler> m_handlers;
    std::vector<std::function<void()>> m_onRestart;
    std::map<plc::Service, std::deque<Injection>> m_injections;
    int m_fired = 0;
    std::map<plc::Service, int> m_counts;
    std::map<plc::Service, std::vector<plc::Request>> m_requests;
    std::set<uint32_t> m_sessions;
    uint32_t m_nextSession = 0x11223301;
};
} // namespace quorvin::test
