#include "tests/peers/FakeOldPlc.h"

namespace quorvin::test
{
namespace
{
constexpr uint16_t kOk = 0;
constexpr uint16_t kRefused = 1;
constexpr uint16_t kNotFound = 50;
constexpr uint16_t kFileError = 80;
constexpr uint16_t kLoginAccepted = 1000;
constexpr std::chrono::milliseconds kLinePoll{20};

void Login(OldTarget& target, OldReader& request, OldWriter& reply)
{
    const bool wellFormed = request.U32() == 3 && request.U32() == 5 && request.U32() == 1 && request.Remaining() == 1;
    ++target.logins;
    reply.U16(wellFormed && target.acceptsLogin ? kLoginAccepted : kRefused);
    if (target.bufferSize != 0)
        reply.ZerosUpTo(14).U32(target.bufferSize).ZerosUpTo(206);
}

void Logout(OldTarget& target, OldReader&, OldWriter& reply)
{
    ++target.logouts;
    reply.U16(kOk);
}

void State(OldTarget& target, OldReader&, OldWriter& reply)
{
    reply.U16(kOk).U8(target.state);
}

void Identity(OldTarget& target, OldReader&, OldWriter& reply)
{
    reply.U16(kOk).U32(target.projectId).ZerosUpTo(10).Put(target.projectName).U8(0);
}

void FileInfo(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U8();
    const auto file = target.files.find(request.Text(request.U16()));
    if (file == target.files.end())
        reply.U16(kNotFound);
    else
        reply.U16(kOk).U32(file->second.size()).ZerosUpTo(22);
}

void ReadNext(OldTarget& target, OldReader&, OldWriter& reply)
{
    const auto file = target.files.find(target.openFile);
    if (file == target.files.end() || target.readOffset > file->second.size())
    {
        reply.U16(kFileError);
        return;
    }
    const std::string part = file->second.substr(target.readOffset, target.readPartSize);
    target.readOffset += part.size();
    reply.U16(kOk).U16(target.readOffset < file->second.size()).U16(part.size()).Put(part);
}

void ReadFirst(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U8();
    target.openFile = request.Text(request.U16());
    target.readOffset = 0;
    ReadNext(target, request, reply);
}

template <bool first>
void Write(OldTarget& target, OldReader& request, OldWriter& reply)
{
    request.U8();
    const uint16_t length = request.U16();
    if (first)
    {
        target.openFile = request.Text(request.U16());
        target.files[target.openFile].clear();
    }
    const OldBytes data = request.Take(request.Remaining());
    target.files[target.openFile].append(data.begin(), data.end());
    reply.U16(data.size() == length ? kOk : kFileError);
}

void Echo(OldTarget&, OldReader& request, OldWriter& reply)
{
    reply.U16(kOk).Put(request.Take(request.Remaining()));
}
} // namespace

FakeOldPlc::FakeOldPlc(const Options& options)
    : m_options(options), m_services{{1, Login},         {2, Logout},         {16, State},      {17, Identity},
                                     {'/', Write<true>}, {'0', Write<false>}, {'1', ReadFirst}, {'2', ReadNext},
                                     {'4', FileInfo},    {kEchoService, Echo}}
{
    if (IsSerial(options.link))
    {
        m_line = std::make_unique<SerialLine>(options.serialPort, options.serialPort + 1);
        m_line->Read({}); // opens the far end
        m_lineThread = std::jthread([this] { ServeLine(); });
    }
    else
        m_server = std::make_unique<TcpServer>([this](PeerSocket& socket) { ServeSocket(socket); }, options.port);
}

FakeOldPlc::~FakeOldPlc()
{
    m_stopping = true;
}

void FakeOldPlc::SetService(uint8_t id, Service service)
{
    const std::lock_guard lock(m_mutex);
    m_services[id] = std::move(service);
}

void FakeOldPlc::Inject(Fault fault)
{
    const std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

std::vector<OldBytes> FakeOldPlc::Requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

OldBytes FakeOldPlc::Wire() const
{
    const std::lock_guard lock(m_mutex);
    return m_wire;
}

void FakeOldPlc::ServeSocket(PeerSocket& socket)
{
    constexpr size_t kChunk = 2048;
    Serve({.receive = [&] { return socket.Receive(PeerSocket::kForever, kChunk); },
           .send = [&](const OldBytes& bytes) { socket.Send(bytes); },
           .ended = [&] { return socket.Ended(); },
           .drop = [&] { socket.Interrupt(); }});
}

void FakeOldPlc::ServeLine()
{
    Serve({.receive = [this] { return m_line->Read(kLinePoll); },
           .send = [this](const OldBytes& bytes) { m_line->Write(bytes); },
           .ended = [this] { return m_stopping.load(); },
           .drop = [] {}});
}

void FakeOldPlc::Serve(const Stream& stream)
{
    OldBytes buffered;
    ServeOldLink(
        {.link = m_options.link,
         .motorola = m_options.motorola,
         .replyBlockSize = m_options.replyBlockSize,
         .read = [&](size_t size) { return Read(stream, buffered, size); },
         .write =
             [&](const OldBytes& bytes) {
                 stream.send(bytes);
                 ++m_sent;
             },
         .execute = [&](uint32_t targetId, const OldBytes& request) { return Answer(stream, targetId, request); },
         .strikes = [this](OldFault kind) { return Strike(kind).has_value(); },
         .received = [this](OldFrame kind) { ++m_received[static_cast<size_t>(kind)]; }});
}

std::optional<OldBytes> FakeOldPlc::Read(const Stream& stream, OldBytes& buffered, size_t size)
{
    while (buffered.size() < size)
    {
        if (stream.ended())
            return std::nullopt;
        const OldBytes more = stream.receive();
        buffered.insert(buffered.end(), more.begin(), more.end());
        const std::lock_guard lock(m_mutex);
        if (m_options.keepTraffic)
            m_wire.insert(m_wire.end(), more.begin(), more.end());
    }
    OldBytes bytes = OldReader(buffered, false).Take(size);
    buffered.erase(buffered.begin(), buffered.begin() + static_cast<ptrdiff_t>(size));
    return bytes;
}

std::optional<OldBytes> FakeOldPlc::Answer(const Stream& stream, uint32_t targetId, const OldBytes& request)
{
    if (Strike(OldFault::Silent))
        return std::nullopt;
    if (Strike(OldFault::Drop))
    {
        stream.drop();
        return std::nullopt;
    }
    if (const std::optional<Fault> fault = Strike(OldFault::Raw))
    {
        stream.send(fault->raw);
        return std::nullopt;
    }

    OldBytes reply = Execute(targetId, request);
    if (Strike(OldFault::Delay))
    {
        if (!WaitUntil([&] { return m_releases > 0 || stream.ended(); }, PeerSocket::kForever) || stream.ended())
            return std::nullopt;
        --m_releases;
    }
    return reply;
}

OldBytes FakeOldPlc::Execute(uint32_t targetId, const OldBytes& request)
{
    const std::lock_guard lock(m_mutex);
    if (m_options.keepTraffic)
        m_requests.push_back(request);
    OldReader in(request, m_options.motorola);
    OldWriter out(m_options.motorola);
    if (const auto service = m_services.find(in.U8()); service != m_services.end())
        service->second(m_targets[targetId], in, out);
    else
        out.U16(kRefused);
    return out.bytes;
}

std::optional<FakeOldPlc::Fault> FakeOldPlc::Strike(OldFault kind)
{
    const std::lock_guard lock(m_mutex);
    const auto fault = std::ranges::find_if(m_faults, [&](const Fault& f) { return f.kind == kind && f.times > 0; });
    if (fault == m_faults.end() || fault->after-- > 0)
        return std::nullopt;
    --fault->times;
    ++m_fired;
    return *fault;
}
} // namespace quorvin::test
