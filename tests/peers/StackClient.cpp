#include "tests/peers/StackClient.h"

#include <algorithm>
#include <random>

#include "tests/harness/Wait.h"

namespace quorvin::test
{
namespace
{
/// Both builds are little-endian.
uint16_t Swapped(uint16_t word)
{
    return static_cast<uint16_t>(word << 8 | word >> 8);
}

node::Address FromWireWords(const RTS_UI16* words, size_t count)
{
    node::Address address(count);
    std::transform(words, words + count, address.begin(), Swapped);
    return address;
}
} // namespace

NodeAddress ToNodeAddress(const node::Address& words)
{
    NodeAddress address{static_cast<RTS_UI32>(words.size())};
    std::ranges::transform(words, address.words, Swapped);
    return address;
}

node::Address FromNodeAddress(const NodeAddress& address)
{
    return FromWireWords(address.words, address.length);
}

node::Bytes TestMessage(size_t size, uint32_t seed)
{
    node::Bytes bytes(size);
    std::ranges::generate(bytes, [random = std::minstd_rand(seed)]() mutable { return random() >> 8; });
    return bytes;
}

RTS_RESULT ChannelUser::Open(const node::Address& peer, uint32_t bufferSize)
{
    RTS_RESULT result = BeginOpen(peer, bufferSize);
    if (result == ERR_PENDING)
        (void)WaitUntil([&] { return (result = PollOpen()) != ERR_PENDING; });
    return result;
}

RTS_RESULT ChannelUser::BeginOpen(const node::Address& peer, uint32_t bufferSize)
{
    return NetClientOpenChannel(AbsoluteAddress(ToNodeAddress(peer)), bufferSize, &m_requestId);
}

RTS_RESULT ChannelUser::PollOpen()
{
    const RTS_RESULT result = NetClientOpenChannelResult(m_requestId, &m_number, &m_bufferSize, &m_bigEndian);
    return result == ERR_OK ? NetClientRegisterAppInterface(m_number, &m_app) : result;
}

void ChannelUser::Close()
{
    NetClientUnregisterAppInterface(m_number, &m_app);
    NetClientCloseChannel(m_number);
}

RTS_RESULT ChannelUser::Send(node::Bytes request)
{
    const RTS_RESULT result = NetClientSend(m_number, request.data(), static_cast<RTS_UI32>(request.size()));
    if (result == ERR_OK)
        m_request = std::move(request);
    return result;
}

std::optional<node::Bytes> ChannelUser::AwaitReply()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, 2 * kPatience, [this] { return !m_replies.empty() || !m_errors.empty(); });
    if (m_replies.empty())
        return std::nullopt;
    node::Bytes reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
}

std::optional<node::Bytes> ChannelUser::Exchange(node::Bytes request)
{
    return Send(std::move(request)) == ERR_OK ? AwaitReply() : std::nullopt;
}

size_t ChannelUser::WaitingReplies() const
{
    const std::lock_guard lock(m_mutex);
    return m_replies.size();
}

std::vector<RTS_RESULT> ChannelUser::Errors() const
{
    const std::lock_guard lock(m_mutex);
    return m_errors;
}

void ChannelUser::OnMessage(void* context, RTS_UI16, const void* message, RTS_UI32 length)
{
    auto& self = *static_cast<ChannelUser*>(context);
    const auto* bytes = static_cast<const uint8_t*>(message);
    const std::lock_guard lock(self.m_mutex);
    self.m_replies.emplace_back(bytes, bytes + length);
    self.m_changed.notify_all();
}

void ChannelUser::OnError(void* context, RTS_UI16, RTS_RESULT error)
{
    auto& self = *static_cast<ChannelUser*>(context);
    const std::lock_guard lock(self.m_mutex);
    self.m_errors.push_back(error);
    self.m_changed.notify_all();
}

void NameAnswers::Callback(RTS_I32 status, NodeAddress address, const NSNodeRecord* record, RTS_UI32 version,
                           void* user, RTS_UI32 complete)
{
    Answer answer{status, complete != 0, FromNodeAddress(address)};
    if (record != nullptr)
    {
        answer.identity = {.name = record->NodeName(),
                           .device = record->DeviceName(),
                           .vendor = record->VendorName(),
                           .targetType = record->targetType,
                           .targetId = record->targetId,
                           .targetVersion = record->targetVersion,
                           .channels = record->channelCount,
                           .parent = FromWireWords(record->ParentAddress(), record->parentAddressLength),
                           .ownWords = record->ownAddressWords,
                           .version = static_cast<uint16_t>(version)};
    }
    auto& self = *static_cast<NameAnswers*>(user);
    const std::lock_guard lock(self.m_mutex);
    self.m_answers.push_back(answer);
}

std::vector<NameAnswers::Answer> NameAnswers::All() const
{
    const std::lock_guard lock(m_mutex);
    return m_answers;
}

bool NameAnswers::Await(size_t count) const
{
    return WaitUntil([&] { return All().size() >= count; });
}
} // namespace quorvin::test
