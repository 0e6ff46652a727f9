// Feeds the input to a connection as all that its gateway says. The first byte sets the size of the pieces it comes in.
// The connect request has id 1; once that has succeeded, one request of each kind waits under the ids 2 to 8.
#include "Components/CmpGwClient/ChannelRequests.h"
#include "Components/CmpGwClient/Connection.h"
#include "Components/CmpGwClient/ResolveRequests.h"

#include <cstdlib>

using namespace gateway;

namespace
{
ByteView g_input;
size_t g_pieceSize;
int g_closes;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

RTS_RESULT Send(RTS_HANDLE, const void*, RTS_UI32 size, RTS_UI32* sent)
{
    *sent = size;
    return ERR_OK;
}

RTS_RESULT Receive(RTS_HANDLE, GwReceiveData* data, RTS_UI32 size)
{
    Check(g_closes == 0);
    if (g_input.empty())
        return ERR_GW_CLOSED;
    data->received = static_cast<RTS_UI32>(std::min({g_input.size(), g_pieceSize, size_t{size}}));
    std::copy_n(g_input.begin(), data->received, static_cast<std::byte*>(data->buffer));
    g_input = g_input.subspan(data->received);
    return ERR_OK;
}

RTS_RESULT Close(RTS_HANDLE)
{
    ++g_closes;
    return ERR_OK;
}

void OnNode(void* inputSize, const RTS_UI16*, RTS_UI32 length, const RTS_UI16*, RTS_UI32 parentLength, RTS_UI32,
            RTS_UI32, RTS_UI32, RTS_UI32, const RTS_WCHAR* name, const RTS_WCHAR* device, const RTS_WCHAR* vendor)
{
    Check(length <= MAX_NODEADDR_LEN && parentLength <= MAX_NODEADDR_LEN);
    Check((std::u16string(name) + device + vendor).size() < *static_cast<size_t*>(inputSize));
}

std::vector<RequestPtr> OneOfEachKind(ProtocolVersion version, const NodeSink& sink)
{
    const RTS_UI16 address[MAX_NODEADDR_LEN]{};
    return {std::make_shared<cNSResolveAllReq>(sink),
            std::make_shared<cNSResolveNameReq>(sink, u"name"),
            std::make_shared<cNSResolveAddrReq>(sink, 1, address),
            std::make_shared<cNSResolveBlkDrvAddrReq>(sink, 1, 0, 0, nullptr),
            std::make_shared<cOpenChannelReq>(version, ChannelTarget{}, GwChannelSettings{}),
            std::make_shared<cSendReq>(1, AsBytes("message")),
            std::make_shared<cCloseChannelReq>(1)};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    g_pieceSize = size_t{data[0]} + 1;
    g_input = AsBytes(data + 1, size - 1);
    g_closes = 0;

    Notifications due;
    const GwCommDriver driver{.functions = {nullptr, nullptr, Send, Receive, Close}};
    GwClientConnection connection(1, std::make_shared<GwCommDriver>(driver), due);
    RTS_UI32 requests = 0;
    const auto submit = [&](const RequestPtr& request) {
        GwAsyncResult async{.pfCallback = [](GwAsyncResult*) {}};
        request->Attach(connection.Handle(), ++requests, async);
        connection.Submit(request);
    };

    submit(std::make_shared<cConnectToGWReq>());
    connection.Start(nullptr);
    while (connection.ProcessNextReply())
    {
        if (requests == 1 && connection.State() == GwConnectionState::Connected)
            std::ranges::for_each(OneOfEachKind(connection.Version(), {.user = &size, .callback2 = OnNode}), submit);
    }
    Check(g_closes == 1 && due.size() == requests);
    return 0;
}
