// The register of transports, and what is particular to each of the two.
#include "Components/CmpGwClient/CommDriver.h"
#include "Components/SysTime/TestClock.h"
#include "tests/Components/Gateway/Fixture.h"
#include "tests/peers/ShmGateway.h"

namespace quorvin::test
{
namespace
{
using enum GatewayMemory::Word;
using enum GatewayMemory::SlotState;

/// Appends a line for each transport to the text at `user`.
void QUORVIN_STDCALL Describe(void* user, RTS_UI32 driver, const GwCommDriverTypeId* typeId, const RTS_WCHAR* name,
                              const GwCommDriverParamList* list, RTS_I32 isLast, RTS_UI32 value)
{
    const auto narrow = [](std::u16string_view text) { return std::string(text.begin(), text.end()); };
    std::ostringstream line;
    line << driver << ' ' << narrow(name) << ' ' << std::hex << +typeId->bytes[0] << std::dec << ' ' << value;
    for (const GwCommDriverParam& param : std::span(list->params, list->count))
    {
        line << ' ' << narrow(param.name) << '#' << param.id << '=';
        if (param.type == GW_PARAM_TEXT)
            line << static_cast<const char*>(param.value);
        else
            line << *static_cast<const RTS_UI16*>(param.value);
    }
    *static_cast<std::string*>(user) += line.str() + (isLast != 0 ? "." : "; ");
}

TEST(GatewayTransports, DescribeThemselvesThroughTheComponentTable)
{
    for (const auto& [setting, port] : {std::pair("65535", "65535"), {"65536", "1217"}})
    {
        const ClientRuntime runtime(std::string("[CmpGwClientCommDrvTcp]\nDefaultPort=") + setting + "\n");
        std::string text;
        EXPECT_EQ(Resolve<RTS_RESULT(GwCommDriverCallback2, void*)>("GWClientEnumCommDrivers2")(Describe, &text),
                  ERR_OK);
        EXPECT_EQ(text, std::string("0 TCP/IP b1 5 IP-Address#0=localhost Port#1=") + port + "; 1 SharedMemory b4 5.");
        EXPECT_EQ(Logged("Invalid port <port>1217</port>"), std::string_view(setting) != port);
    }
}

TEST(GatewayTransports, FiveCanRegisterAndEachConnectionIsClosedOnce)
{
    static int closes;
    closes = 0;
    const GwCommDriverFunctions mute{
        [](const GwParamValueList*, RTS_HANDLE*, GwConnectCompletion*) { return ERR_OK; },
        [](GwConnectCompletion*, RTS_HANDLE*) { return ERR_FAILED; },
        [](RTS_HANDLE, const void*, RTS_UI32, RTS_UI32*) { return ERR_PENDING; },
        [](RTS_HANDLE, GwReceiveData*, RTS_UI32) { return ERR_PENDING; },
        [](RTS_HANDLE) { return ++closes, ERR_OK; },
    };
    const GwCommDriverDescription description{.name = u"Mute"};
    GwAsyncResult async{};
    {
        const Runtime runtime;
        RTS_UI32 index = 0;
        for (RTS_UI32 expected = 0; expected < 5; ++expected)
        {
            EXPECT_EQ(GWClientRegisterCommDrv(&mute, &description, &index), ERR_OK);
            EXPECT_EQ(index, expected);
        }
        EXPECT_EQ(GWClientRegisterCommDrv(&mute, &description, &index), ERR_FAILED);
        EXPECT_TRUE(Logged("Cannot register more then 5 communication drivers"));

        EXPECT_EQ(gateway::Connect(index, {}, nullptr, 1), ERR_TIMEOUT);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(BeginConnectToGateway(index, 0, nullptr, nullptr, &async), ERR_PENDING);
    }
    EXPECT_EQ(EndConnectToGateway(&async, nullptr), ERR_FAILED);
    EXPECT_EQ(closes, 2);
}

TEST(GatewayTcp, ConnectChecksItsParametersAndItsHost)
{
    const ClientRuntime runtime;
    const GwParamValue twoTexts[] = {{0, GW_PARAM_TEXT, "localhost"}, {1, GW_PARAM_TEXT, "1217"}};
    EXPECT_EQ(BeginConnectToGateway(kTcp, 2, twoTexts, nullptr, nullptr), ERR_PARAMETER);
    EXPECT_EQ(BeginConnectToGateway(kTcp, 1, twoTexts, nullptr, nullptr), ERR_PARAMETER);
    EXPECT_EQ(Session().Connect(kTcp, 1217, nullptr, "nowhere.invalid"), ERR_FAILED);
}

TEST(GatewayTcp, TwentyConnectsCanBeUnderWay)
{
    const TcpGateway gateway;
    ClientRuntime runtime;
    runtime.StopCycling();
    GwAsyncResult connects[20]{};
    for (GwAsyncResult& async : connects)
        ASSERT_EQ(Session().Connect(kTcp, gateway.Port(), &async, "127.0.0.1"), ERR_PENDING);
    EXPECT_EQ(Session().Connect(kTcp, gateway.Port()), ERR_TOO_MANY);

    runtime.StartCycling();
    for (GwAsyncResult& async : connects)
        EXPECT_EQ(EndConnectToGateway(&async, nullptr), ERR_OK);
    EXPECT_EQ(Session::To(gateway).Exchange(), "gnip");
}

TEST(GatewayTcp, TakenSignalingPortIsLoggedAndReplaced)
{
    const PeerSocket squatter = PeerSocket::Listen(4965, PeerSocket::kLoopbackIp);
    const TcpGateway gateway;
    ClientRuntime runtime;
    EXPECT_TRUE(Logged("signaling socket"));
    const Session session = Session::To(gateway);
    runtime.StopCycling();
    EXPECT_EQ(session.Exchange(), "gnip");
}

TEST(GatewayShm, NeedsAServiceMemoryThatIsSetUp)
{
    const ClientRuntime runtime;
    EXPECT_EQ(Session().Connect(kShm), ERR_FAILED);
    EXPECT_TRUE(Logged("Could not open sharedmemory (name=<name>GWDrvSharedMemShm</name>)."));
    EXPECT_TRUE(Logged("Service shared memory not available"));
    const GatewayMemory memory;
    EXPECT_EQ(Session().Connect(kShm), ERR_FAILED);
}

/// The test plays the gateway's part in the service memory, and runs the cycles itself.
class GatewaySlots : public testing::Test
{
protected:
    GatewaySlots()
    {
        m_runtime.StopCycling();
        m_memory.SetUp();
    }

    std::atomic_ref<uint32_t> StateOf(size_t slot) const { return m_memory.At(slot, State); }

    void BeginConnect(size_t slot)
    {
        ASSERT_EQ(Session().Connect(kShm, 0, &m_async), ERR_PENDING);
        EXPECT_EQ(StateOf(slot), Requested);
        ClientRuntime::MaintainSlots();
        EXPECT_EQ(StateOf(slot), MemoriesReady);
    }

    void Accept(size_t slot)
    {
        BeginConnect(slot);
        StateOf(slot) = Connected;
        ClientRuntime::MaintainSlots();
        EXPECT_EQ(m_memory.At(slot, ToGatewayFull), 1u);
        EXPECT_EQ(m_memory.At(slot, ToGatewayLength), 16u);
        m_memory.At(slot, ToGatewayFull) = 0;
    }

    RTS_RESULT EndConnect() { return EndConnectToGateway(&m_async, nullptr); }

    ClientRuntime m_runtime;
    GatewayMemory m_memory;
    GwAsyncResult m_async{};
};

TEST_F(GatewaySlots, OtherProcessesKeepTheirSlotsUntilTheGatewayClosesThem)
{
    for (size_t slot = 0; slot < GatewayMemory::kSlots; ++slot)
        StateOf(slot) = Requested;
    StateOf(9) = ClosedByGateway;
    EXPECT_EQ(Session().Connect(kShm), ERR_TOO_MANY);

    ClientRuntime::MaintainSlots();
    EXPECT_EQ(StateOf(0), Requested);
    BeginConnect(9);
    StateOf(9) = ClosedByGateway;
    ClientRuntime::MaintainSlots();
    EXPECT_EQ(EndConnect(), ERR_FAILED);
    EXPECT_EQ(StateOf(9), Free);
}

TEST_F(GatewaySlots, ConnectThatIsNotAcceptedRunsOut)
{
    BeginConnect(0);
    AdvanceTickClock(5001);
    ClientRuntime::MaintainSlots();
    EXPECT_EQ(EndConnect(), ERR_FAILED);
    EXPECT_EQ(StateOf(0), Free);
}

TEST_F(GatewaySlots, MessageOutOfBoundsDropsTheConnection)
{
    for (const auto& [length, position] : {std::pair(10001u, 0u), {16u, 17u}})
    {
        Accept(0);
        m_memory.At(0, ToClientLength) = length;
        m_memory.At(0, ToClientPosition) = position;
        m_memory.At(0, ToClientFull) = 1;
        EXPECT_EQ(EndConnect(), ERR_FAILED);
        EXPECT_EQ(StateOf(0), ClosedByClient);
        StateOf(0) = Free;
    }
}

TEST_F(GatewaySlots, SlotThatWasLostIsNotWrittenAgain)
{
    for (const uint32_t state : {ClosedByGateway, Free, Requested})
    {
        StateOf(0) = Free;
        Accept(0);
        StateOf(0) = state;
        EXPECT_EQ(EndConnect(), ERR_GW_CLOSED);
        EXPECT_EQ(StateOf(0), state);
    }
}
} // namespace
} // namespace quorvin::test
