#include "tests/Components/Gateway/Fixture.h"

namespace quorvin::test
{
namespace
{
constexpr RTS_UI32 kReplyCapacity = 100'000;

void QUORVIN_STDCALL CountCall(GwAsyncResult* copy)
{
    ++static_cast<Async*>(copy->pUser)->calls;
}

std::string TakeReply(const auto& receive)
{
    std::string text(kReplyCapacity, '\0');
    GwReplyData reply{reinterpret_cast<RTS_UI8*>(text.data()), kReplyCapacity};
    const RTS_RESULT result = receive(&reply);
    return result == ERR_OK ? text.substr(0, reply.size) : Error(result);
}
} // namespace

ClientRuntime::ClientRuntime(std::string_view settings) : Runtime(settings)
{
    Load("CmpGwClientCommDrvTcp");
    Load("CmpGwClientCommDrvShm");
    StartCycling();
}

void ClientRuntime::MaintainSlots()
{
    for (int cycle = 0; cycle < 47; ++cycle)
        Cycle();
}

Async::Async() : GwAsyncResult{this, CountCall, nullptr, 0} {}

Status Status::Of(GwAsyncResult& async)
{
    Status status;
    EXPECT_EQ(GetRequestStatus(&async, &status.status, &status.shift, &status.done, &status.total), ERR_OK);
    return status;
}

RTS_RESULT Session::Connect(RTS_UI32 driver, RTS_UI16 port, GwAsyncResult* async, const char* host)
{
    const GwParamValue values[] = {{1, GW_PARAM_WORD, &port}, {0, GW_PARAM_TEXT, host}};
    return BeginConnectToGateway(driver, driver == kTcp ? 2 : 0, values, &connection, async);
}

RTS_RESULT Session::Open(GwAsyncResult* async)
{
    return BeginOpenChannel(connection, kNodeAddress, 2, kSettings, &channel, &bufferSize, &flags, async);
}

Session Session::To(const TcpGateway& gateway)
{
    Session session;
    EXPECT_EQ(session.Connect(kTcp, gateway.Port()), ERR_OK);
    EXPECT_EQ(session.Open(), ERR_OK);
    return session;
}

RTS_RESULT Session::BeginSend(GwAsyncResult& async, std::string_view message) const
{
    return BeginSendRequest(connection, channel, message.data(), static_cast<RTS_UI32>(message.size()), nullptr,
                            &async);
}

std::string Session::Exchange(std::string_view message) const
{
    return TakeReply([&](GwReplyData* reply) {
        return BeginSendRequest(connection, channel, message.data(), static_cast<RTS_UI32>(message.size()), reply,
                                nullptr);
    });
}

std::string Session::EndSend(GwAsyncResult& async)
{
    return TakeReply([&](GwReplyData* reply) { return EndSendRequest(&async, reply); });
}

std::string Error(RTS_RESULT result)
{
    return "error " + std::to_string(result);
}

void QUORVIN_STDCALL CollectNode(void* user, const RTS_UI16* address, RTS_UI32 length, const RTS_UI16* parent,
                                 RTS_UI32 parentLength, RTS_UI32 channels, RTS_UI32 targetId, const RTS_WCHAR* name,
                                 const RTS_WCHAR* device)
{
    CollectNode2(user, address, length, parent, parentLength, channels, 0, targetId, 0, name, device, u"");
}

void QUORVIN_STDCALL CollectNode2(void* user, const RTS_UI16* address, RTS_UI32 length, const RTS_UI16* parent,
                                  RTS_UI32 parentLength, RTS_UI32 channels, RTS_UI32 targetType, RTS_UI32 targetId,
                                  RTS_UI32 targetVersion, const RTS_WCHAR* name, const RTS_WCHAR* device,
                                  const RTS_WCHAR* vendor)
{
    static_cast<std::vector<Node>*>(user)->push_back({FakeGateway::Address(address, address + length),
                                                      FakeGateway::Address(parent, parent + parentLength), channels,
                                                      targetType, targetId, targetVersion, name, device, vendor});
}

std::vector<Node> Seen(std::initializer_list<size_t> indices, bool withVendor)
{
    std::vector<Node> nodes;
    for (const size_t index : indices)
    {
        Node& node = nodes.emplace_back(FakeGateway::SampleNodes()[index]);
        node.blockAddress.clear();
        if (!withVendor)
        {
            node.targetType = node.targetVersion = 0;
            node.vendor.clear();
        }
    }
    return nodes;
}
} // namespace quorvin::test
