// The state that the component's files share.
#pragma once

#include "Components/CmpChannelClient/ChannelTable.h"
#include "support/NeverDestroyed.h"
#include "support/Sync.h"

namespace channel_client
{

struct OpenRequest
{
    RTS_UI32 firstId; ///< as the application knows it
    RTS_UI32 currentId;
    Peer peer;
    RTS_UI32 lastSendTime;
    RTS_UI32 bufferSize; ///< requested, then granted
    RTS_UI32 resends = 0;
    RTS_RESULT state = ERR_PENDING;
    RTS_UI16 number = 0;
    bool bigEndian = false;
};

struct Client
{
    bool running = false;
    std::optional<RTS_UI32> lastRequestId;
    std::list<OpenRequest> requests;
    ChannelTable channels;
};

/// Guards g_client. Never held while the router, the channel layer or the application is called.
inline constinit Mutex g_mutex;
inline NeverDestroyed<Client> g_client;

void HandleOpenResponse(RouterHandle router, const Peer& sender, const OpenResponse& response);

} // namespace channel_client
