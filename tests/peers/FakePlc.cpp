#include "tests/peers/FakePlc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvin::test
{
using plc::Bytes;
using plc::Reply;
using plc::Request;
using plc::Service;

namespace
{
constexpr uint16_t kWrongPassword = 1;
constexpr uint16_t kWrongUser = 2;
constexpr uint16_t kEchoTooLong = 0x36;

/// The characters are little-endian on every PLC.
void AddName(Reply& reply, uint32_t tag, std::u16string_view name)
{
    Bytes characters;
    for (const char16_t character : name)
        node::Put(characters, character, 2);
    reply.Add(tag).U32(static_cast<uint32_t>(characters.size())).Raw(characters);
}

void Echo(const Request& request, Reply& reply)
{
    if (request.children.empty())
    {
        reply.Add(1).U16(0);
        return;
    }
    const Bytes data = request.At(0x53).Slice(0, request.At(0x51).U32());
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(data[i], i % 256) << "echo byte " << i;

    const uint32_t wanted = request.At(0x52).U32();
    if (int64_t{wanted} > reply.Room() - 24)
        reply.Add(1).U16(kEchoTooLong);
    else
        reply.Add(1).U16(0).Add(0x52).U32(wanted).Add(0x53).Raw(Bytes(wanted, 0xEC));
}

/// The sizes are made huge in a way that is the same in both byte orders.
void Spoil(Bytes& message, PlcFault fault)
{
    if (fault == PlcFault::CutHeader)
        message.resize(15);
    else if (fault == PlcFault::CutContent)
        message.resize(message.size() - 2);
    else if (fault == PlcFault::HugeHeader)
        std::fill_n(message.begin() + 2, 2, 0xFF);
    else if (fault == PlcFault::HugeContent)
        std::fill_n(message.begin() + 12, 4, 0xFF);
}
} // namespace

FakePlc::FakePlc(FakePlcOptions options) : m_options(std::move(options))
{
    Handle(Service::Identify, [this](const Request&, Reply& reply) { Identify(reply); });
    Handle(Service::Login, [this](const Request& request, Reply& reply) { Login(request, reply); });
    Handle(Service::Logout, [this](const Request& request, Reply& reply) {
        reply.Add(0).U16(m_sessions.erase(request.At(1).U32()) == 1 ? 0 : kNoSession);
    });
    Handle(Service::Echo, Echo);
}

FakePlc::Answer FakePlc::Serve(std::span<const uint8_t> message, uint32_t bufferSize)
{
    const auto lock = Lock();
    try
    {
        EXPECT_LE(message.size(), bufferSize) << "a request larger than the granted buffer";
        const Request request = plc::Decode(message, m_options.bigEndian);
        ++m_counts[request.service];
        if (m_options.keepRequests)
            m_requests[request.service].push_back(request);
        return Respond(request, bufferSize);
    }
    catch (const std::exception& error)
    {
        ADD_FAILURE() << "the PLC cannot read a request: " << error.what();
        return {.dropLink = true};
    }
}

FakePlc::Answer FakePlc::Respond(const Request& request, uint32_t bufferSize)
{
    const auto [skip, fault, script] = TakeInjection(request.service);
    Reply reply(m_options.bigEndian, bufferSize);
    if (fault == PlcFault::Silent || fault == PlcFault::DropLink)
        return {.dropLink = fault == PlcFault::DropLink};
    if (fault == PlcFault::OtherService)
        return {reply.Encode(Service{static_cast<uint32_t>(request.service) ^ 0x40}, request.session)};

    if (fault == PlcFault::Error || fault == PlcFault::Unsupported)
        reply.Add(plc::kErrorTag).U16(fault == PlcFault::Error ? 1 : plc::kUnknownService);
    else if (script)
        script(request, reply);
    else if (fault != PlcFault::Empty)
        Dispatch(request, reply);

    if (fault == PlcFault::CutTag)
    {
        const size_t end = reply.Mark();
        reply.Add(0x7E).U32(0).Rewind(end + 6);
    }
    Bytes message = reply.Encode(request.service, request.session);
    if (fault)
        Spoil(message, *fault);
    return {std::move(message)};
}

void FakePlc::Dispatch(const Request& request, Reply& reply)
{
    // Without users a client need not log in, but one that has must not come with a session from before a restart.
    const bool open = request.service == Service::Identify || request.service == Service::Login ||
                      (request.session == 0 && m_options.user.empty());
    const auto handler = m_handlers.find(request.service);
    if (!open && !m_sessions.contains(request.session))
        reply.Add(plc::kErrorTag).U16(kNoSession);
    else if (handler == m_handlers.end())
        reply.Add(plc::kErrorTag).U16(plc::kUnknownService);
    else
        handler->second(request, reply);
    EXPECT_GE(reply.Room(), 0) << "the fake PLC's own reply is larger than the buffer";
}

void FakePlc::Identify(Reply& reply) const
{
    const node::Identity& identity = m_options.identity;
    reply.Add(1).U32(identity.targetType).U32(identity.targetId).U32(identity.targetVersion);
    AddName(reply, 2, identity.device);
    AddName(reply, 3, identity.vendor);
    AddName(reply, 4, identity.name);
}

void FakePlc::Login(const Request& request, Reply& reply)
{
    const uint32_t challenge = request.At(0x23).U32();
    const plc::Tag& credentials = request.At(0x81);
    EXPECT_EQ(request.At(0x22).U32(), 1U);
    EXPECT_EQ(credentials.At(0x10).offset % 4, 2U);

    plc::Tag password = credentials.At(0x11);
    EXPECT_GE(password.data.size(), 32U);
    for (size_t i = 0; i < password.data.size(); ++i)
        password.data[i] ^= static_cast<uint8_t>(m_options.loginKey.at(i % 32) + (i % 4 == 0 ? challenge : 0));
    Bytes expected(m_options.password.begin(), m_options.password.end());
    expected.resize(std::max<size_t>(32, expected.size() / 4 * 4 + 4));

    reply.Add(0x22).U32(1).Add(0x23).U32(challenge).Open(0x82).Add(0x20);
    if (!m_options.user.empty() && credentials.At(0x10).Text() != m_options.user)
        reply.U16(kWrongUser);
    else if (!m_options.user.empty() && password.data != expected)
        reply.U16(kWrongPassword);
    else
        reply.U16(0).Add(0x21).U32(*m_sessions.insert(m_nextSession++).first);
    reply.Close();
}

void FakePlc::Handle(Service service, Handler handler)
{
    const auto lock = Lock();
    m_handlers[service] = std::move(handler);
}

void FakePlc::OnRestart(std::function<void()> forget)
{
    const auto lock = Lock();
    m_onRestart.push_back(std::move(forget));
}

void FakePlc::Restart()
{
    const auto lock = Lock();
    m_sessions.clear();
    for (const auto& forget : m_onRestart)
        forget();
}

void FakePlc::Inject(Service service, PlcFault fault, int skip)
{
    const auto lock = Lock();
    m_injections[service].push_back({.skip = skip, .fault = fault});
}

void FakePlc::Inject(Service service, Handler script, int skip)
{
    const auto lock = Lock();
    m_injections[service].push_back({.skip = skip, .script = std::move(script)});
}

FakePlc::Injection FakePlc::TakeInjection(Service service)
{
    std::deque<Injection>& waiting = m_injections[service];
    if (waiting.empty() || waiting.front().skip-- > 0)
        return {};
    Injection injection = std::move(waiting.front());
    waiting.pop_front();
    ++m_fired;
    return injection;
}

int FakePlc::Fired() const
{
    const auto lock = Lock();
    return m_fired;
}

int FakePlc::Count(Service service) const
{
    const auto lock = Lock();
    return m_counts.contains(service) ? m_counts.at(service) : 0;
}

std::vector<Request> FakePlc::Requests(Service service) const
{
    const auto lock = Lock();
    return m_requests.contains(service) ? m_requests.at(service) : std::vector<Request>();
}

size_t FakePlc::SessionCount() const
{
    const auto lock = Lock();
    return m_sessions.size();
}
} // namespace quorvin::test
