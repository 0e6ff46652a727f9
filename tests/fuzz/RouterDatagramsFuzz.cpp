// Feeds datagrams to a router with two instances and a subnet, an open channel that awaits a reply, and a pending scan.
// The input is a run of steps: a control byte (see Step), a little-endian 16-bit size, and that many bytes.
#include <cstdlib>
#include <fstream>

#include "Components/CM/CM.h"
#include "Components/CmpChannelClient/Client.h"
#include "Components/CmpChecksum/CmpChecksum.h"
#include "Components/CmpNameServiceClient/CmpNameServiceClient.h"
#include "Components/SysTime/TestClock.h"
#include "client/ComponentTable.h"
#include "support/ByteReader.h"
#include "support/ByteWriter.h"

namespace
{
/// The low two bits of a step's control byte. Raw bytes would hardly ever get past the checksums and request ids.
enum Step
{
    kRawDatagram,    ///< the other bits choose the network
    kChannelPackage, ///< from the channel's peer, with the checksum put right where it needs one
    kNameReply,      ///< to the pending scan; the other bits give the length of the sender's address
    kTimePasses,     ///< the size gives the milliseconds, and no bytes follow
};

constexpr RTS_UI32 kBufferSize = 3000;
constexpr RTS_UI32 kOpenId = 1;
constexpr RTS_UI32 kPendingOpenId = 2;
constexpr RTS_UI16 kChannelId = 1;
constexpr BlockAddress kNeighbour{1, {0x0B}};
constexpr NodeAddress kPeer{1, {0x0B00}};

const NetworkInterfaceInfo kNetworks[] = {
    {.addressBits = 8, .ownAddress = {1, {0x0A}}, .name = "main"},
    {.addressBits = 10, .ownAddress = {2, {0, 1}}, .name = "sub"},
    {.addressBits = 48, .ownAddress = {6, {1, 2, 3, 4, 5, 6}}, .name = "other", .type = kInterfacePointToPoint},
};

RTS_UI32 g_scanId;
int g_errors;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

RTS_UI32 Checksum(ByteView bytes)
{
    return CRC32Finish2(CRC32Update2(CRC32Init(), bytes.data(), bytes.size()));
}

/// Whatever comes in, what goes out is a valid datagram.
RTS_RESULT Send(RTS_UI32, BlockAddress, const void* data, RTS_UI32 length)
{
    RouterPeerAddress receiver{};
    RouterPeerAddress sender{};
    RTS_UI32 headerSize = 0;
    Check(length <= kMaxDatagramSize && RouterGetBlkAddresses(data, length, &receiver, &sender, &headerSize) == ERR_OK);
    if (g_scanId == 0)
        g_scanId = ByteReader(AsBytes(data, length).subspan(headerSize + 4)).U32();
    return length % 7 == 0 ? ERR_NO_BUFFER : ERR_OK;
}

void OnNode(RTS_I32, NodeAddress address, const NSNodeRecord* record, RTS_UI32, void*, RTS_UI32)
{
    Check(address.length <= MAX_NODEADDR_LEN);
    if (record != nullptr)
        Check(record->parentAddressLength <= MAX_NODEADDR_LEN && record->NodeName()[record->nodeNameLength] == 0 &&
              record->DeviceName()[record->deviceNameLength] == 0 &&
              record->VendorName()[record->vendorNameLength] == 0);
}

void OnMessage(void*, RTS_UI16 channel, const void* message, RTS_UI32 length)
{
    static const std::byte kRequest[kBufferSize]{};
    Check(g_errors == 0 && length <= kBufferSize);
    NetClientSend(channel, kRequest, 1 + Checksum(AsBytes(message, length)) % kBufferSize);
}

void OnError(void*, RTS_UI16, RTS_RESULT)
{
    Check(++g_errors == 1);
}

/// In memory of its exact size, so that a read past the end shows.
void Deliver(NetworkInterfaceHandle network, ByteView datagram)
{
    const std::vector<std::byte> copy(datagram.begin(), datagram.end());
    RouterHandleData(network, kNeighbour, copy.data(), static_cast<RTS_UI32>(copy.size()));
}

void Deliver(RouterProtocolId protocol, size_t senderWords, ByteView payload)
{
    std::array<std::byte, kMaxDatagramSize> datagram;
    ByteWriter out(datagram, std::endian::big);
    out.U8(0xC5).U8(0x7B).U8(0x40).U8(protocol).U8(0).U8(static_cast<RTS_UI8>(senderWords << 4 | 1)).U16(0x000A);
    for (size_t word = 0; word < senderWords; ++word)
        out.U16(0x000B);
    if (out.Align(4).Bytes(payload).Ok())
        Deliver(0, out.Written());
}

void RunStep(ByteReader& in)
{
    const RTS_UI8 control = in.U8();
    const size_t size = in.U16();
    const size_t argument = control / 4;
    if (control % 4 == kTimePasses)
    {
        AdvanceTickClock(static_cast<RTS_UI32>(size));
        CMCallHook(CH_COMM_CYCLE, 0, 0, 0);
        return;
    }

    const ByteView given = in.Bytes(std::min(size, in.Remaining()));
    std::vector<std::byte> bytes(given.begin(), given.end());
    const auto setField = [&](RTS_UI32 value) {
        if (bytes.size() >= 8)
            ByteWriter(std::span(bytes).subspan(4)).U32(value);
    };
    if (control % 4 == kRawDatagram)
        return Deliver(static_cast<NetworkInterfaceHandle>(argument % std::size(kNetworks)), bytes);
    if (control % 4 == kNameReply)
    {
        setField(g_scanId);
        return Deliver(kProtocolNameReply, argument % (MAX_NODEADDR_LEN + 1), bytes);
    }
    if (!bytes.empty() && bytes[0] >= std::byte{0x80})
    {
        setField(0);
        setField(Checksum(bytes));
    }
    Deliver(kProtocolChannel, 1, bytes);
}

/// Leaves a second request pending. NetClientOpenChannel would pause for 100 ms.
void OpenChannel()
{
    using namespace channel_client;
    static const NetClientAppInterface kApp{nullptr, OnMessage, OnError};
    const Peer peer{kAddressAbsolute, 0, kPeer};
    for (const RTS_UI32 id : {kOpenId, kPendingOpenId})
        g_client->requests.push_back({id, id, peer, 0, kBufferSize});

    RouterHandle router = nullptr;
    RouterGetInstanceByName(nullptr, &router);
    HandleOpenResponse(router, peer, {kOpenId, ERR_OK, kChannelId, kBufferSize});
    RTS_UI16 channel = 0;
    Check(NetClientOpenChannelResult(kOpenId, &channel, nullptr, nullptr) == ERR_OK);
    NetClientRegisterAppInterface(channel, &kApp);
    Check(NetClientSend(channel, "?", 1) == ERR_OK);
}

/// Much quicker than starting the whole runtime anew.
void RestartStack()
{
    static constexpr const char* kLayers[] = {"CmpRouter", "CmpChannelMgr", "CmpChannelClient", "CmpNameServiceClient"};
    for (const char* name : kLayers)
        Check(CMExitComponent(CMGetComponentByName(name, nullptr)) == ERR_OK);
    for (const char* name : kLayers)
        Check(CMInitComponent(CMGetComponentByName(name, nullptr)) == ERR_OK);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    constexpr char kSettingsFile[] = "RouterDatagrams.cfg";
    std::ofstream(kSettingsFile) << "[CmpRouter]\nEnableParallelRouting=1\n0.NumSubnets=2\n0.Subnet.1.Interface=sub\n";
    Check(CMInit(kSettingsFile, kStaticComponents) == ERR_OK);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RestartStack();
    g_scanId = g_errors = 0;
    for (NetworkInterfaceInfo info : kNetworks)
    {
        NetworkInterfaceHandle handle = kNoNetworkInterface;
        info.pfSend = Send;
        Check(RouterRegisterNetworkInterface2(&info, &handle) == ERR_OK);
    }
    Check(NSResolveAll(nullptr, OnNode) == ERR_OK);
    OpenChannel();

    for (ByteReader in(AsBytes(data, size)); in.Ok() && !in.AtEnd();)
        RunStep(in);
    return 0;
}
