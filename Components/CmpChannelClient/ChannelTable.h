// The open channels.
#pragma once

#include <list>
#include <memory>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpChannelClient/MetaPackages.h"
#include "Components/CmpLog/CmpLog.h"

namespace channel_client
{

template <typename... Args>
void LogError(const char* format, Args... args)
{
    LogAdd(STD_LOGGER, CMPID_CmpChannelClient, LOG_ERROR, ERR_FAILED, 0, format, args...);
}

inline constexpr char kSourceName[] = "Components\\CmpChannelClient\\CmpChannelClient";

/// A call of the application that has not returned yet; it lives on the calling thread's stack.
struct RunningCallback
{
    uintptr_t thread;
    RunningCallback* next;
};

struct Channel
{
    ChannelBuffer* Buffer() const { return reinterpret_cast<ChannelBuffer*>(memory.get()); }

    // Constant while the channel is listed.
    RouterHandle router;
    Peer peer;
    RTS_UI16 peerId;
    std::unique_ptr<std::byte[]> memory;
    RTS_UI16 number = 0;

    RTS_UI32 references = 0; ///< of threads that work on the channel outside the lock
    bool owned = true;       ///< the application has not closed it yet, and may be reading its last message
    bool closing = false;    ///< the peer has been told, or is about to be
    const NetClientAppInterface* app = nullptr;
    RunningCallback* callbacks = nullptr;
};

/// A channel is freed when it is neither owned nor referenced.
class ChannelTable
{
public:
    /// Gives the local number, 0 when none is free.
    RTS_UI16 Add(Channel channel);
    void Release(Channel& channel);

    /// Also finds a closing channel, as long as the application owns it.
    Channel* FindByNumber(RTS_UI16 number);
    Channel* FindOpen(const RouterPeerAddress& peer, RTS_UI16 peerId);
    Channel* FindByBuffer(const ChannelBuffer* buffer);

    /// An iterator stays valid while its channel is referenced.
    auto begin() { return m_channels.begin(); }
    auto end() { return m_channels.end(); }

private:
    template <typename Predicate>
    Channel* Find(Predicate predicate);

    std::list<Channel> m_channels;
    RTS_UI16 m_lastNumber = 0;
};

} // namespace channel_client
