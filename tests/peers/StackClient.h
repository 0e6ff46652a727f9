// The library's side of a test against a fake node: a user of a channel and one of the name service.
// Not for host tests.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "Components/CmpChannelClient/CmpChannelClient.h"
#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"
#include "tests/peers/NodeCodec.h"

namespace quorvin::test
{
NodeAddress ToNodeAddress(const node::Address& words);
node::Address FromNodeAddress(const NodeAddress& address);

/// Bytes in which a misplaced block shows.
node::Bytes TestMessage(size_t size, uint32_t seed = 1);

/// One channel, closed at the end of the scope.
class ChannelUser
{
public:
    ChannelUser() = default;
    ChannelUser(const ChannelUser&) = delete;
    ChannelUser& operator=(const ChannelUser&) = delete;
    ~ChannelUser() { Close(); }

    /// BeginOpen, then PollOpen until there is a result.
    RTS_RESULT Open(const node::Address& peer, uint32_t bufferSize = 512000);
    RTS_RESULT BeginOpen(const node::Address& peer, uint32_t bufferSize = 512000);
    RTS_RESULT PollOpen();
    void Close();

    /// Keeps the request for as long as the channel reads it.
    RTS_RESULT Send(node::Bytes request);

    /// Nothing when the channel fails first, or nothing comes.
    std::optional<node::Bytes> AwaitReply();
    std::optional<node::Bytes> Exchange(node::Bytes request);

    size_t WaitingReplies() const;
    std::vector<RTS_RESULT> Errors() const;

    RTS_UI16 Number() const { return m_number; }
    RTS_UI32 BufferSize() const { return m_bufferSize; }
    bool PeerIsBigEndian() const { return m_bigEndian != 0; }

private:
    static void OnMessage(void* context, RTS_UI16 channel, const void* message, RTS_UI32 length);
    static void OnError(void* context, RTS_UI16 channel, RTS_RESULT error);

    NetClientAppInstance m_instance{.context = this};
    NetClientAppInterface m_app{&m_instance, OnMessage, OnError};
    RTS_UI32 m_requestId = 0;
    RTS_UI16 m_number = 0;
    RTS_UI32 m_bufferSize = 0;
    RTS_UI32 m_bigEndian = 0;
    node::Bytes m_request;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<node::Bytes> m_replies;
    std::vector<RTS_RESULT> m_errors;
};

/// Collects what the name service reports: pass the object as `user` and Callback as the callback. It has to outlive
/// its requests, so declare it before the runtime.
class NameAnswers
{
public:
    struct Answer
    {
        RTS_I32 status;
        bool complete;
        node::Address address;
        node::Identity identity;
    };

    static void Callback(RTS_I32 status, NodeAddress address, const NSNodeRecord* record, RTS_UI32 version, void* user,
                         RTS_UI32 complete);

    std::vector<Answer> All() const;

    /// Waits until there are that many.
    [[nodiscard]] bool Await(size_t count) const;

private:
    mutable std::mutex m_mutex;
    std::vector<Answer> m_answers;
};
} // namespace quorvin::test
