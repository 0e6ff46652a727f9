// CmpChannelMgr: carries whole messages over router datagrams, as numbered blocks with a sliding window.
// A channel alternates between sending one message and receiving one. Only the client side is driven.
#pragma once

#include "Components/CmpRouter/CmpRouter.h"

inline constexpr RTS_RESULT ERR_SERVER_CHANNEL_BUSY = 389;
inline constexpr RTS_RESULT ERR_SERVER_MESSAGE_TOO_LARGE = 393;
inline constexpr RTS_RESULT ERR_CHANNEL_TIMEOUT = 418;
inline constexpr RTS_RESULT ERR_CHANNEL_CHECKSUM = 420;
inline constexpr RTS_RESULT ERR_CHANNEL_BUSY = 421;
inline constexpr RTS_RESULT ERR_CHANNEL_MESSAGE_TOO_LARGE = 425;

/// Flags of NetworkInitChannelBuffer.
inline constexpr RTS_UI32 kChannelServer = 0x01;
inline constexpr RTS_UI32 kChannelSendMode = 0x02;

/// What NetworkGetStatus reports.
inline constexpr RTS_UI16 kChannelStatusIdle = 1;
inline constexpr RTS_UI16 kChannelStatusSending = 16;
inline constexpr RTS_UI16 kChannelStatusReceiving = 17;
inline constexpr RTS_UI16 kChannelStatusProcessing = 4096; ///< the server works on a request

inline constexpr RTS_UI32 kChannelInfoSize = 144;

/// Type, a zero, version and checksum: the start of every package that opens or closes a channel.
inline constexpr RTS_UI32 kMetaHeadSize = 8;

/// All memory of one channel: its state, its block descriptors and the message being received.
struct ChannelBuffer;

extern "C" QUORVIN_API RTS_RESULT CmpChannelMgr__Entry(ComponentInitStruct* init);

/// The bytes of a channel buffer for messages of `messageSize`; 0 when there can be no such channel.
RTS_UI32 NetworkGetChBufferSize(RTS_UI32 messageSize, RTS_UI32 maxBlockSize, RTS_UI32* descriptorCount);

/// Sets a channel up in 4-aligned memory of the caller and returns its message size, 0 on failure.
/// A `maxBlockSize` of 0 asks the router.
RTS_UI32 NetworkInitChannelBuffer2(ChannelBuffer* channel, RouterHandle router, RTS_UI32 bufferSize, RTS_UI16 channelId,
                                   RouterPeerAddress peer, RTS_UI32 flags, RTS_UI32 messageSizeLimit,
                                   RTS_UI16 maxBlockSize);
RTS_UI32 NetworkInitChannelBuffer(ChannelBuffer* channel, RouterHandle router, RTS_UI32 bufferSize, RTS_UI16 channelId,
                                  RouterPeerAddress peer, RTS_UI32 flags, RTS_UI32 messageSizeLimit);

/// Starts a message. `data` is read until the peer has acknowledged all of it or the channel is stopped.
RTS_RESULT NetworkSendMessage(ChannelBuffer* channel, const void* data, RTS_UI32 length);

/// Withdraws the message being sent and silences the channel for good. A received message stays readable.
void NetworkStopChannel(ChannelBuffer* channel);

/// Writes the checksum into `package` and sends it.
RTS_RESULT NetworkSendMetaPkg(RouterHandle router, RouterPeerAddress peer, void* package, RTS_UI32 length);

/// `progress` and `total` count bytes, shifted right by `shift`.
RTS_RESULT NetworkGetStatus(ChannelBuffer* channel, RTS_UI16* status, RTS_UI8* shift, RTS_UI32* progress,
                            RTS_UI32* total);

/// A snapshot for diagnosis: kChannelInfoSize bytes of the channel's state and its first block descriptor.
RTS_RESULT NetworkGetChannelInfo(ChannelBuffer* channel, void* info, RTS_UI32* size);
