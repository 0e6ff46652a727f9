// Using and closing the open channels.
#include "Components/CmpChannelClient/CmpChannelClient.h"

#include <utility>

#include "Components/CM/ComponentFrame.h"
#include "Components/CmpChannelClient/Client.h"
#include "support/Result.h"
#include "support/Scope.h"

using namespace channel_client;

namespace
{

using Lock = std::unique_lock<Mutex>;

constinit Condition g_callbackReturned;

/// Keeps a channel from being freed. Made and destroyed with the lock held.
class Reference
{
public:
    explicit Reference(Channel& channel) : m_channel(channel) { ++channel.references; }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() { g_client->channels.Release(m_channel); }

private:
    Channel& m_channel;
};

/// Runs `work` on the channel's buffer outside the lock.
template <typename Work>
auto WithBuffer(Channel& channel, Lock& lock, Work work)
{
    const Reference reference(channel);
    const Unlocked unlocked(lock);
    return work(channel.Buffer());
}

/// Calls one of the application's functions outside the lock; false when there is no application.
template <typename Function, typename... Args>
bool CallApplication(Channel& channel, Lock& lock, Function NetClientAppInterface::*member, Args... args)
{
    const NetClientAppInterface* app = channel.app;
    if (!IsValidHandle(app) || app->*member == nullptr)
        return app != nullptr;
    const Function function = app->*member;
    void* context = IsValidHandle(app->instance) ? app->instance->context : nullptr;

    const Reference reference(channel);
    RunningCallback running{CurrentThreadId(), channel.callbacks};
    channel.callbacks = &running;
    {
        const Unlocked unlocked(lock);
        NoThrow([&] { function(context, channel.number, args...); });
    }
    RunningCallback** link = &channel.callbacks;
    while (*link != &running)
        link = &(*link)->next;
    *link = running.next;
    g_callbackReturned.NotifyAll();
    return true;
}

enum class Thread
{
    This,
    Another,
};

bool CallbackRunsOn(Thread thread, const Channel& channel)
{
    for (const RunningCallback* running = channel.callbacks; running != nullptr; running = running->next)
    {
        if ((running->thread == CurrentThreadId()) == (thread == Thread::This))
            return true;
    }
    return false;
}

void Detach(Channel& channel, Lock& lock)
{
    // Whoever detached first is waiting for this callback, and may be a callback itself.
    if (std::exchange(channel.app, nullptr) == nullptr && CallbackRunsOn(Thread::This, channel))
        return;
    const Reference reference(channel);
    g_callbackReturned.Wait(lock, [&] { return !CallbackRunsOn(Thread::Another, channel); });
}

/// Stops the channel. Only the first call tells the peer, and gives true.
bool ShutDown(Channel& channel, Lock& lock, RTS_RESULT reason)
{
    const bool first = !std::exchange(channel.closing, true);
    WithBuffer(channel, lock, [&](ChannelBuffer* buffer) {
        NetworkStopChannel(buffer);
        if (first)
            SendClose(channel.router, channel.peer, channel.peerId, reason);
    });
    return first;
}

void Fail(Channel& channel, Lock& lock, RTS_RESULT error)
{
    const Reference reference(channel);
    if (ShutDown(channel, lock, error))
        CallApplication(channel, lock, &NetClientAppInterface::pfChannelError, error);
}

void Close(Channel& channel, Lock& lock)
{
    const Reference reference(channel);
    channel.owned = false;
    ShutDown(channel, lock, ERR_OK);
    Detach(channel, lock);
}

/// `visit` may release the lock.
template <typename Visit>
void VisitChannels(Visit visit)
{
    ChannelTable& table = g_client->channels;
    for (auto channel = table.begin(); channel != table.end();)
    {
        const Reference reference(*channel);
        visit(*channel);
        ++channel; // while the reference still holds it
    }
}

} // namespace

RTS_RESULT NetClientSend(RTS_UI16 channel, const void* data, RTS_UI32 length)
{
    Lock lock(g_mutex);
    if (!g_client->running)
        return ERR_NOT_INITIALIZED;
    Channel* found = g_client->channels.FindByNumber(channel);
    if (found == nullptr || found->closing)
        return ERR_FAILED;
    return WithBuffer(*found, lock, [&](ChannelBuffer* buffer) { return NetworkSendMessage(buffer, data, length); });
}

RTS_RESULT NetClientCloseChannel(RTS_UI16 channel)
{
    Lock lock(g_mutex);
    if (Channel* found = g_client->channels.FindByNumber(channel))
        Close(*found, lock);
    return ERR_OK;
}

RTS_RESULT NetClientRegisterAppInterface(RTS_UI16 channel, const NetClientAppInterface* app)
{
    const std::lock_guard lock(g_mutex);
    Channel* found = g_client->channels.FindByNumber(channel);
    if (found == nullptr || app == nullptr)
        return ERR_PARAMETER;
    found->app = app;
    return ERR_OK;
}

RTS_RESULT NetClientUnregisterAppInterface(RTS_UI16 channel, const NetClientAppInterface* app)
{
    Lock lock(g_mutex);
    Channel* found = g_client->channels.FindByNumber(channel);
    if (found == nullptr || app == nullptr)
        return ERR_PARAMETER;
    Detach(*found, lock);
    return ERR_OK;
}

RTS_RESULT NetClientGetStatus(RTS_UI16 channel, RTS_UI16* status, RTS_UI8* shift, RTS_UI32* progress, RTS_UI32* total)
{
    Lock lock(g_mutex);
    Channel* found = g_client->channels.FindByNumber(channel);
    if (found == nullptr)
        return ERR_CHANNEL_UNKNOWN;
    if (found->closing)
        return ERR_FAILED;
    return WithBuffer(*found, lock,
                      [&](ChannelBuffer* buffer) { return NetworkGetStatus(buffer, status, shift, progress, total); });
}

RTS_RESULT NetClientGetChannel(RouterPeerAddress peer, RTS_UI16 peerChannelId, ChannelBuffer** channel)
{
    if (channel == nullptr)
        return ERR_PARAMETER;
    const std::lock_guard lock(g_mutex);
    Channel* found = g_client->channels.FindOpen(peer, peerChannelId);
    if (found == nullptr)
        return ERR_FAILED;
    ++found->references;
    *channel = found->Buffer();
    return ERR_OK;
}

RTS_RESULT NetClientReleaseChannel(ChannelBuffer* channel)
{
    const std::lock_guard lock(g_mutex);
    Channel* found = g_client->channels.FindByBuffer(channel);
    if (found == nullptr)
    {
        LogError("<file>%s</file> (<line>%d</line>) FATAL ERROR: Channel to release does not exist", kSourceName,
                 __LINE__);
        return ERR_FAILED;
    }
    g_client->channels.Release(*found);
    return ERR_OK;
}

RTS_RESULT NetClientForEachChannel(ChannelVisitor visit, void* argument)
{
    if (visit == nullptr)
        return ERR_PARAMETER;
    Lock lock(g_mutex);
    VisitChannels([&](Channel& channel) {
        if (!channel.closing)
            WithBuffer(channel, lock, [&](ChannelBuffer* buffer) { NoThrow([&] { visit(buffer, argument); }); });
    });
    return ERR_OK;
}

RTS_RESULT NetClientMessageReceived(ChannelBuffer* channel, const void* message, RTS_UI32 length)
{
    Lock lock(g_mutex);
    Channel* found = g_client->channels.FindByBuffer(channel);
    const bool delivered = found != nullptr && !found->closing &&
                           CallApplication(*found, lock, &NetClientAppInterface::pfMessageReceived, message, length);
    return delivered ? ERR_OK : ERR_FAILED;
}

RTS_RESULT NetClientChannelError(ChannelBuffer* channel, RTS_RESULT error)
{
    Lock lock(g_mutex);
    Channel* found = g_client->channels.FindByBuffer(channel);
    if (found == nullptr)
        return ERR_FAILED;
    Fail(*found, lock, error);
    return ERR_OK;
}

RTS_RESULT NetClientHandleMetaResponse(RouterHandle router, RouterPeerAddress /*ignored*/, RouterPeerAddress sender,
                                       const void* package, RTS_UI32 length)
{
    const std::optional<Peer> peer = Peer::From(sender);
    if (package == nullptr || length < kMetaHeadSize || !peer)
        return ERR_FAILED;

    const ByteView bytes = AsBytes(package, length);
    const auto type = std::to_integer<RTS_UI8>(bytes[0]);
    if (type == kOpenResponse)
    {
        if (const std::optional<OpenResponse> response = ParseOpenResponse(bytes))
            HandleOpenResponse(router, *peer, *response);
    }
    else if (const std::optional<PeerClose> close = ParsePeerClose(bytes); close && type == kPeerClose)
    {
        Lock lock(g_mutex);
        if (Channel* found = g_client->channels.FindOpen(sender, close->channelId))
            Fail(*found, lock, close->reason);
    }
    return ERR_OK;
}

namespace
{

const ApiFunctionEntry kFunctions[] = {
    C_ROW(NetClientOpenChannel),
    C_ROW(NetClientOpenChannelResult),
    C_ROW(NetClientSend),
    C_ROW(NetClientCloseChannel),
    C_ROW(NetClientRegisterAppInterface),
    C_ROW(NetClientUnregisterAppInterface),
    C_ROW(NetClientGetStatus),
    C_ROW(NetClientGetChannel),
    C_ROW(NetClientReleaseChannel),
    C_ROW(NetClientForEachChannel),
    C_ROW(NetClientMessageReceived),
    C_ROW(NetClientChannelError),
    C_ROW(NetClientHandleMetaResponse),
    {},
};

constinit ComponentFrame g_frame(CMPID_CmpChannelClient, kNoFunctions, kFunctions);

RTS_RESULT CmpChannelClientExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpChannelClientHook(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    if (hook == CH_INIT_EVENTS)
    {
        const std::lock_guard lock(g_mutex);
        g_client->running = true;
    }
    else if (hook == CH_EXIT_MAIN)
    {
        Lock lock(g_mutex);
        g_client->running = false;
        g_client->requests.clear();
        VisitChannels([&](Channel& channel) { Close(channel, lock); });
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpChannelClient__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpChannelClientExportFunctions, .hook = CmpChannelClientHook});
}
