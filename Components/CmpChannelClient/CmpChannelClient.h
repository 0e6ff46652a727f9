// CmpChannelClient: opens, uses and closes channels to other nodes. Applications know a channel by its local number,
// which is never 0.
#pragma once

#include "Components/CmpChannelMgr/CmpChannelMgr.h"

inline constexpr RTS_RESULT ERR_CHANNEL_NONE_FREE = 391; ///< the peer refused with its result 1
inline constexpr RTS_RESULT ERR_CHANNEL_REFUSED = 400;   ///< the peer refused with its result 2
inline constexpr RTS_RESULT ERR_CHANNEL_UNKNOWN = 417;
inline constexpr RTS_RESULT ERR_CHANNEL_BAD_GRANT = 419; ///< the peer granted a larger buffer than requested
inline constexpr RTS_RESULT ERR_CHANNEL_NO_MEMORY = 426;

struct NetClientAppInstance
{
    void* reserved[2];
    void* context;
};

/// The callbacks run on a driver's task or in the communication cycle, with no lock of the stack held. They may send,
/// unregister and close.
struct NetClientAppInterface
{
    NetClientAppInstance* instance;

    /// The message stays valid until the next one is sent or the application closes the channel.
    void (*pfMessageReceived)(void* context, RTS_UI16 channel, const void* message, RTS_UI32 length);

    /// The channel has ended; `error` is 0 when the peer closed it in good order. Called at most once. The application
    /// still has to close the channel.
    void (*pfChannelError)(void* context, RTS_UI16 channel, RTS_RESULT error);
};

using ChannelVisitor = void (*)(ChannelBuffer* channel, void* argument);

extern "C" QUORVIN_API RTS_RESULT CmpChannelClient__Entry(ComponentInitStruct* init);

/// Pauses for 100 ms and sends the request; ERR_PENDING when that went well.
RTS_RESULT NetClientOpenChannel(RouterPeerAddress peer, RTS_UI32 bufferSize, RTS_UI32* requestId);

/// To be polled until it no longer gives ERR_PENDING; it repeats an unanswered request and gives up after 9 s.
RTS_RESULT NetClientOpenChannelResult(RTS_UI32 requestId, RTS_UI16* channel, RTS_UI32* bufferSize, RTS_UI32* bigEndian);

/// For a caller that stops polling: forgets the request, and closes the channel if one has been granted meanwhile.
void NetClientAbandonOpen(RTS_UI32 requestId);

/// `data` has to stay unchanged until the reply or an error arrives, or the channel is closed.
RTS_RESULT NetClientSend(RTS_UI16 channel, const void* data, RTS_UI32 length);

/// Frees the channel, also after an error. Once it returns, neither the message being sent nor the application's
/// interface is touched again.
RTS_RESULT NetClientCloseChannel(RTS_UI16 channel);

/// The records stay the caller's and have to live until they are unregistered. RTS_INVALID_HANDLE in place of `app`
/// attaches an application that is never called.
RTS_RESULT NetClientRegisterAppInterface(RTS_UI16 channel, const NetClientAppInterface* app);

/// Waits for callbacks that are running on other threads; of two callbacks that unregister, only the first waits.
RTS_RESULT NetClientUnregisterAppInterface(RTS_UI16 channel, const NetClientAppInterface* app);

RTS_RESULT NetClientGetStatus(RTS_UI16 channel, RTS_UI16* status, RTS_UI8* shift, RTS_UI32* progress, RTS_UI32* total);

// For the channel layer.

/// Hands out a reference, to be given back with NetClientReleaseChannel.
RTS_RESULT NetClientGetChannel(RouterPeerAddress peer, RTS_UI16 peerChannelId, ChannelBuffer** channel);
RTS_RESULT NetClientReleaseChannel(ChannelBuffer* channel);
RTS_RESULT NetClientForEachChannel(ChannelVisitor visit, void* argument);
RTS_RESULT NetClientMessageReceived(ChannelBuffer* channel, const void* message, RTS_UI32 length);
RTS_RESULT NetClientChannelError(ChannelBuffer* channel, RTS_RESULT error);
RTS_RESULT NetClientHandleMetaResponse(RouterHandle router, RouterPeerAddress ignored, RouterPeerAddress sender,
                                       const void* package, RTS_UI32 length);
