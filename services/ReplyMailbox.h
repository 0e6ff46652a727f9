#pragma once

#include "Components/CmpChannelClient/CmpChannelClient.h"
#include "support/Sync.h"

namespace quorvin::online
{

/// Where one channel leaves the reply to a request, or its error, for the thread that waits. Whatever comes while no
/// request is outstanding is dropped.
class ReplyMailbox
{
public:
    struct Delivery
    {
        RTS_RESULT state = ERR_OK; ///< ERR_TIMEOUT while nothing has come, else the channel's error
        ByteView reply;            ///< in the channel's buffer; empty unless one came
    };

    ReplyMailbox() = default;
    ReplyMailbox(const ReplyMailbox&) = delete;
    ReplyMailbox& operator=(const ReplyMailbox&) = delete;

    /// To register with the channel.
    const NetClientAppInterface* Interface() const { return &m_interface; }

    /// Before a request is sent. False while an earlier one is unanswered, whose reply would be taken for this one's.
    bool Expect();

    /// No reply will come: the request was not sent, or the channel is closed.
    void Cancel();

    Delivery Await(RTS_UI32 timeoutMs);

private:
    static void OnMessage(void* context, RTS_UI16 channel, const void* message, RTS_UI32 length);
    static void OnError(void* context, RTS_UI16 channel, RTS_RESULT error);
    void Deliver(const Delivery& delivery);

    NetClientAppInstance m_instance{.context = this};
    NetClientAppInterface m_interface{&m_instance, OnMessage, OnError};

    Mutex m_mutex;
    Condition m_delivered;
    bool m_outstanding = false;
    Delivery m_delivery;
};

} // namespace quorvin::online
