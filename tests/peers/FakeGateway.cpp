/*
 * Plays the server's end of a request and reply protocol, so that a client can be tested against
 * proper answers and chosen misbehaviour. Serve gives a connection a Session, which cuts requests
 * out of the byte stream, passes each to Receive and then writes a script's bytes, a faulty answer
 * or the proper one. Input and open channels belong to the Session, while injections, recorded
 * requests and the counters are shared between connections, under the mutex or as atomics. An
 * injection has to be queued before the request it is meant for arrives.
 */
#include "tests/peers/FakeGateway.h"

#include <algorithm>

namespace quorvin::test
{
namespace
{
using Bytes = FakeGateway::Bytes;

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kRequestMagic = 0xB6776A6B;
constexpr uint32_t kReplyMagic = 0x52455047;
constexpr size_t kAddressWords = 15;
constexpr uint16_t kMalformed = 0x0125;

// Lowest byte first: Put(out, 0x0125, 2) appends 25 01. The size may be 4 at most, as shifting by
// 32 bits is undefined.
void Put(Bytes& out, uint32_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> 8 * i));
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

/// Zero beyond the end.
uint32_t Get(const Bytes& in, size_t offset, size_t size)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size && offset + i < in.size(); ++i)
        value |= uint32_t{in[offset + i]} << 8 * i;
    return value;
}

FakeGateway::Address GetAddress(const Bytes& in, size_t offset, size_t length)
{
    FakeGateway::Address address;
    for (size_t i = 0; i < std::min(length, kAddressWords); ++i)
        address.push_back(static_cast<uint16_t>(Get(in, offset + 2 * i, 2)));
    return address;
}

// Takes 32 bytes whatever the address: the count in 2, then 15 words, the unused ones zero.
void PutAddress(Bytes& out, const FakeGateway::Address& address)
{
    Put(out, static_cast<uint32_t>(address.size()), 2);
    for (size_t i = 0; i < kAddressWords; ++i)
        Put(out, i < address.size() ? address[i] : 0, 2);
}

Bytes NodeRecord(const FakeGateway::Node& node, bool withVendor)
{
    std::vector<std::u16string> names{node.name, node.device};
    Bytes fields;
    Put(fields, node.channels, 4);
    PutAddress(fields, node.address);
    PutAddress(fields, node.parent);
    if (withVendor)
        Put(fields, node.targetType, 4);
    Put(fields, node.targetId, 4);
    if (withVendor)
    {
        Put(fields, node.targetVersion, 4);
        names.push_back(node.vendor);
    }
    // All lengths stand before the first text. They count UTF-16 units without the terminator,
    // which the loop below does write.
    for (const auto& name : names)
        Put(fields, static_cast<uint32_t>(name.size()), 4);
    for (const auto& name : names)
        for (const char16_t unit : name + u'\0')
            Put(fields, unit, 2);

    Bytes record;
    // The length includes its own 4 bytes. "Far" and "Leaf" without a vendor make 80 + 8 + 10 = 98
    // bytes of fields, so the record says 102.
    Put(record, static_cast<uint32_t>(4 + fields.size()), 4);
    Append(record, fields);
    return record;
}

bool Matches(const FakeGateway::Node& node, const FakeGateway::Request& request)
{
    const Bytes& body = request.body;
    switch (request.service)
    {
    case FakeGateway::Service::ResolveName: {
        std::u16string name;
        // Get gives zero beyond the end, so a name without a terminator ends the loop too.
        for (size_t offset = 2; Get(body, offset, 2) != 0; offset += 2)
            name += static_cast<char16_t>(Get(body, offset, 2));
        return name == node.name;
    }
    case FakeGateway::Service::ResolveAddress:
        return GetAddress(body, 4, Get(body, 0, 4)) == node.address;
    case FakeGateway::Service::ResolveBlockAddress:
        // body[3] is a length in bits, rounded up to bytes: 1 to 8 bits compare one byte, 64
        // compare eight. The checks in front keep the index and the range within the 12 bytes.
        return body.size() == 12 && body[3] <= 64 &&
               Bytes(body.begin() + 4, body.begin() + 4 + (body[3] + 7) / 8) == node.blockAddress;
    default:
        return true;
    }
}

class SocketStream final : public FakeGateway::Stream
{
public:
    explicit SocketStream(PeerSocket& socket) : m_socket(socket) {}

    Bytes Read() override { return m_socket.Receive(PeerSocket::kForever, kChunk); }
    bool Write(std::span<const uint8_t> bytes) override { return m_socket.Send(bytes); }
    bool Ended() const override { return m_socket.Ended(); }

private:
    static constexpr size_t kChunk = 4096;

    PeerSocket& m_socket;
};
} // namespace

// Lives on the stack of Serve and is used by that thread alone, so its own members need no lock.
class FakeGateway::Session
{
public:
    Session(FakeGateway& gateway, Stream& stream) : m_gateway(gateway), m_options(gateway.m_options), m_stream(stream)
    {
    }

    /// False when the connection has to end.
    bool ServeNext()
    {
        const auto request = ReadRequest();
        if (!request)
            return false;
        const Injection injection = m_gateway.Receive(*request);
        if (injection.script)
            return m_stream.Write(injection.script(*request));
        // A channel's handler may throw HangUp, which passes through Send and Answer, and through
        // Misbehave if a fault is at work, up to here.
        try
        {
            return injection.fault ? Misbehave(*injection.fault, *request) : m_stream.Write(Answer(*request));
        }
        catch (const HangUp&)
        {
            return false;
        }
    }

private:
    bool Fill(size_t size)
    {
        while (m_input.size() < size)
        {
            const Bytes more = m_stream.Read();
            if (more.empty())
                return false;
            Append(m_input, more);
        }
        return true;
    }

    std::optional<Request> ReadRequest()
    {
        // The order counts: the length can be read only once the header is there, and behind a
        // wrong magic number it means nothing and could keep the session waiting for bytes that
        // never come.
        if (!Fill(kHeaderSize) || Get(m_input, 0, 4) != kRequestMagic || !Fill(kHeaderSize + Get(m_input, 12, 4)))
            return std::nullopt;
        const auto end = m_input.begin() + kHeaderSize + Get(m_input, 12, 4);
        Request request{Service{Get(m_input, 4, 2) << 16 | Get(m_input, 6, 2)}, Get(m_input, 8, 4),
                        Bytes(m_input.begin() + kHeaderSize, end)};
        // Has to follow the copy of the body, as it removes those bytes and invalidates end. What
        // stays behind is the start of the next request.
        m_input.erase(m_input.begin(), end);
        return request;
    }

    // Answer carries the request out, so the faults that don't call it, Refuse, Silent and Drop,
    // leave the channels untouched.
    bool Misbehave(Fault fault, Request request)
    {
        switch (fault)
        {
        case Fault::Refuse:
            return m_stream.Write(Frame(request.id, Kind::Final, kRefusal));
        case Fault::Silent:
            return true;
        case Fault::Progress:
            m_stream.Write(ProgressReport(request.id));
            [[fallthrough]];
        case Fault::Late:
            // Answer runs after the wait, so a channel's handler sees the message only once the
            // test has released it.
            return m_gateway.AwaitRelease(m_stream) && m_stream.Write(Answer(request));
        case Fault::Split:
            return WriteInPieces(Answer(request));
        case Fault::Cut: {
            const Bytes answer = Answer(request);
            m_stream.Write(std::span(answer).first(answer.size() / 2));
            return false;
        }
        case Fault::Drop:
            return false;
        case Fault::LastWords:
            m_stream.Write(Answer(request));
            return false;
        case Fault::WrongId:
            request.id = ~request.id;
            return m_stream.Write(Answer(request));
        case Fault::ShortBody: {
            const Bytes answer = Answer(request);
            // The frame is built anew, so its length field fits the shortened body and only the
            // contents are incomplete. An answer that is a bare header goes out with an empty
            // body.
            const Bytes body =
                answer.size() > kHeaderSize ? Bytes(answer.begin() + kHeaderSize, answer.end() - 1) : Bytes();
            return m_stream.Write(Frame(request.id, Kind::Final, 0, body));
        }
        }
        return false;
    }

    bool WriteInPieces(std::span<const uint8_t> bytes)
    {
        while (!bytes.empty())
        {
            const auto piece = bytes.first(std::min<size_t>(3, bytes.size()));
            if (!m_stream.Write(piece))
                return false;
            bytes = bytes.subspan(piece.size());
            // The pause makes it likely that the client reads the pieces one by one.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static Bytes ProgressReport(uint32_t id)
    {
        Bytes body;
        Put(body, kProgressDone, 4);
        Put(body, kProgressTotal, 4);
        Put(body, kProgressStatus, 2);
        Put(body, kProgressShift, 2);
        return Frame(id, Kind::Progress, 0, body);
    }

    bool Before(uint16_t major, uint16_t minor) const
    {
        return std::pair(m_options.major, m_options.minor) < std::pair(major, minor);
    }

    Bytes Answer(const Request& request)
    {
        Bytes body;
        switch (request.service)
        {
        case Service::Version:
            Put(body, m_options.major, 2);
            Put(body, m_options.minor, 2);
            return Frame(request.id, Kind::Final, 0, body);
        case Service::Connect:
            return Frame(request.id, Kind::Final, 0);
        case Service::KeepAlive:
            return {};
        case Service::ResolveAll:
            return Resolve(request, !Before(1, 0));
        case Service::ResolveName:
            return Resolve(request, false);
        case Service::ResolveAddress:
        case Service::ResolveBlockAddress:
            return Resolve(request, true);
        case Service::Open:
            return Open(request);
        case Service::Close:
            // erase returns how many entries went, so a second close of the same channel gets
            // kUnknownChannel.
            return Frame(request.id, Kind::Final, m_channels.erase(Get(request.body, 0, 4)) != 0 ? 0 : kUnknownChannel);
        case Service::Send:
            return Send(request);
        }
        return Frame(request.id, Kind::Final, kMalformed);
    }

    /// The first node comes in a partial reply, the others in the final one.
    Bytes Resolve(const Request& request, bool withVendor) const
    {
        std::vector<Node> found;
        std::ranges::copy_if(m_options.nodes, std::back_inserter(found),
                             [&](const Node& node) { return Matches(node, request); });
        // Three matches give one node and then two, a single match gives one node and then an
        // empty list, and no match gives just the final reply, with an empty list and result 0.
        Bytes answer;
        if (!found.empty())
        {
            answer = Frame(request.id, Kind::Partial, 0, NodeList({found.front()}, withVendor));
            found.erase(found.begin());
        }
        Append(answer, Frame(request.id, Kind::Final, 0, NodeList(found, withVendor)));
        return answer;
    }

    Bytes Open(const Request& request)
    {
        const Bytes& in = request.body;
        // From version 0.4 on, address type and relative reference stand in front, 2 bytes each.
        // Before that start is 0, so Get is asked for start / 2 = 0 bytes and both come out as 0.
        const size_t start = Before(0, 4) ? 0 : 4;
        // From start on come 2 bytes of address length, 30 of words and 4 of buffer size. The
        // other 42 have to be there but aren't looked at.
        if (in.size() != start + 78)
            return Frame(request.id, Kind::Final, kMalformed);
        auto channel = m_options.openChannel({.addressType = static_cast<uint16_t>(Get(in, 0, start / 2)),
                                              .relativeReference = static_cast<uint16_t>(Get(in, 2, start / 2)),
                                              .address = GetAddress(in, start + 2, Get(in, start, 2)),
                                              .bufferSize = Get(in, start + 32, 4)});
        if (!channel)
            return Frame(request.id, Kind::Final, kRefusal);

        Bytes body;
        // Counted up only after the factory has agreed, so a refused open uses no number. The
        // first channel of each connection is 0x1001.
        Put(body, ++m_lastChannel, 4);
        Put(body, channel->bufferSize, 4);
        if (!Before(0, 3))
            Put(body, channel->flags, 4);
        m_channels[m_lastChannel] = std::move(channel->handler);
        return Frame(request.id, Kind::Final, 0, body);
    }

    Bytes Send(const Request& request)
    {
        const Bytes& in = request.body;
        // With a 64-bit size_t the sum can't wrap; in 32 bits, 8 + 0xFFFFFFFF would be 7. A body
        // of less than 8 bytes fails here too, which the subspan below relies on.
        if (in.size() != size_t{8} + Get(in, 4, 4))
            return Frame(request.id, Kind::Final, kMalformed);
        const auto channel = m_channels.find(Get(in, 0, 4));
        if (channel == m_channels.end())
            return Frame(request.id, Kind::Final, kUnknownChannel);
        const auto reply = channel->second(std::span(in).subspan(8));
        return reply ? Frame(request.id, Kind::Final, 0, *reply) : Bytes();
    }

    FakeGateway& m_gateway;
    const Options& m_options;
    Stream& m_stream;
    Bytes m_input;
    std::map<uint32_t, MessageHandler> m_channels;
    uint32_t m_lastChannel = 0x1000;
};

std::optional<FakeGateway::Channel> FakeGateway::MirrorChannel(const OpenRequest& request)
{
    return Channel{request.bufferSize / 2, 1,
                   [](std::span<const uint8_t> message) { return Bytes(message.rbegin(), message.rend()); }};
}

std::vector<FakeGateway::Node> FakeGateway::SampleNodes()
{
    // The nodes cover edge cases of the records: no parent, an empty device or vendor, a letter
    // outside ASCII, an address of the full 15 words. Their order shows in the replies, as Resolve
    // sends the first match by itself.
    return {
        {{0x0001, 0x200A},
         {0x0001},
         4,
         0x1006,
         0x11,
         0x03050600,
         u"Press",
         u"PC-100",
         u"Acme",
         {0x2D, 0xDC, 192, 0, 2, 7}},
        {{0x7F3A}, {}, 8, 0x1000, 0x22, 0x03050500, u"S\u00E4ge", u"", u"Works", {5}},
        {Address(kAddressWords, 0xABCD), Address(kAddressWords - 1, 0xABCD), 1, 2, 3, 4, u"Far", u"Leaf", u"", {6}},
    };
}

void FakeGateway::Serve(Stream& stream)
{
    Session session(*this, stream);
    while (session.ServeNext())
    {
    }
}

void FakeGateway::Inject(Service service, Fault fault)
{
    const std::lock_guard lock(m_mutex);
    m_injections[service].push_back({.fault = fault});
}

// An empty script is used up and counted like any other, but the proper answer still goes out,
// since ServeNext tests the script before calling it.
void FakeGateway::Inject(Service service, Script script)
{
    const std::lock_guard lock(m_mutex);
    m_injections[service].push_back({.script = std::move(script)});
}

std::vector<FakeGateway::Request> FakeGateway::Requests(Service service) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Request> found;
    std::ranges::copy_if(m_requests, std::back_inserter(found),
                         [&](const Request& each) { return each.service == service; });
    return found;
}

FakeGateway::Injection FakeGateway::Receive(const Request& request)
{
    // The lock is gone before the script or fault runs, so a script may itself call Requests or
    // Inject.
    const std::lock_guard lock(m_mutex);
    if (m_options.keepRequests)
        m_requests.push_back(request);
    auto& waiting = m_injections[request.service];
    if (waiting.empty())
        return {};
    Injection injection = std::move(waiting.front());
    waiting.pop_front();
    ++m_fired;
    return injection;
}

bool FakeGateway::AwaitRelease(const Stream& stream)
{
    // Several held answers may compete for one Release. The exchange takes the count from 1 to 0
    // for just one of them.
    const auto released = [this] {
        int count = m_releases;
        return count > 0 && m_releases.compare_exchange_strong(count, count - 1);
    };
    // Ended is asked first so that a dead connection doesn't use up a release meant for another.
    // The check after the wait tells the two reasons for its end apart.
    return WaitUntil([&] { return stream.Ended() || released(); }, PeerSocket::kForever) && !stream.Ended();
}

Bytes FakeGateway::Frame(uint32_t id, Kind kind, uint16_t result, const Bytes& body)
{
    Bytes frame;
    frame.reserve(kHeaderSize + body.size());
    Put(frame, kReplyMagic, 4);
    Put(frame, id, 4);
    Put(frame, static_cast<uint16_t>(kind), 2);
    Put(frame, result, 2);
    Put(frame, static_cast<uint32_t>(body.size()), 4);
    Append(frame, body);
    return frame;
}

Bytes FakeGateway::NodeList(const std::vector<Node>& nodes, bool withVendor)
{
    Bytes list;
    Put(list, static_cast<uint32_t>(nodes.size()), 4);
    for (const Node& node : nodes)
        Append(list, NodeRecord(node, withVendor));
    return list;
}

// m_server is built after the base class, so the options and queues exist before the first
// connection is served.
TcpGateway::TcpGateway(Options options, uint16_t port)
    : FakeGateway(std::move(options)), m_server(
                                           [this](PeerSocket& socket) {
                                               SocketStream stream(socket);
                                               Serve(stream);
                                           },
                                           port)
{
}
} // namespace quorvin::test
