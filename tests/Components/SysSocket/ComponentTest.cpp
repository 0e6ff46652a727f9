// The parts of SysSocket that need the runtime.
#include <gtest/gtest.h>

#include "Components/CM/ComponentIds.h"
#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpLog/CmpLog.h"
#include "Components/SysSocket/Socket.h"
#include "Components/SysSocket/SocketClass.h"
#include "Components/SysTime/TestClock.h"
#include "tests/harness/Network.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{
const SocketAdapterInfo* TestAdapter()
{
    const SocketAdapterInfo* adapter = SysSockGetFirstAdapterInfo(nullptr);
    while (adapter != nullptr && IpToText(adapter->ip) != kAdapterAddress)
        adapter = SysSockGetNextAdapterInfo(adapter, nullptr);
    return adapter;
}

TEST(Adapters, AreListedWhileTheRuntimeRunsAndKeepTheirRecords)
{
    RTS_RESULT result = ERR_OK;
    EXPECT_EQ(SysSockGetFirstAdapterInfo(&result), nullptr);
    EXPECT_EQ(result, ERR_NOT_INITIALIZED);

    const Runtime runtime("[SysSocket]\nAdapter.0.Name=other\n"
                          "Adapter.1.NameUnicode=v\\00e\\00t\\00h\\000\\00\n"
                          "Adapter.1.EnableSetIpAndMask=1\n");
    const SocketAdapterInfo* adapter = TestAdapter();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(std::u16string(adapter->name), u"veth0");
    EXPECT_EQ(std::vector(adapter->mac, adapter->mac + 6), (std::vector<RTS_UI8>{2, 0, 0, 0, 0, 1}));
    EXPECT_EQ(adapter->type, kAdapterTypeOther);
    EXPECT_EQ(adapter->flags & ~kAdapterDhcp, kAdapterAlwaysSet | kAdapterChangeAllowed);

    char mask[kIpTextSize];
    EXPECT_EQ(SysSockGetSubnetMask(kAdapterAddress, mask, sizeof(mask)), ERR_OK);
    EXPECT_STREQ(mask, kAdapterMask);
    EXPECT_EQ(SysSockGetSubnetMask(kAdapterAddress, mask, 0), ERR_PARAMETER);
    EXPECT_EQ(SysSockGetSubnetMask("192.0.2.77", mask, sizeof(mask)), ERR_FAILED);

    AdvanceTickClock(5000);
    Runtime::Cycle();
    EXPECT_EQ(TestAdapter(), adapter);
    while (adapter != nullptr)
        adapter = SysSockGetNextAdapterInfo(adapter, &result);
    EXPECT_EQ(result, ERR_END_OF_LIST);
}

TEST(Adapters, TheIecWrapperFillsABufferThatIsLargeEnough)
{
    const Runtime runtime;
    std::vector<RTS_UI32> buffer(300, 0xEEEEEEEE);
    RTS_UI32 size = 1063;
    RTS_RESULT result = ERR_OK;
    void* record[] = {buffer.data(), &size, &result, nullptr};
    const auto getFirst = Resolve<const void*(void*)>("syssockgetfirstadapterinfo");
    EXPECT_EQ(getFirst(record), RTS_INVALID_HANDLE);
    EXPECT_EQ(result, ERR_BUFFER_SIZE);

    size = 1200;
    const SocketAdapterInfo* first = SysSockGetFirstAdapterInfo(nullptr);
    EXPECT_EQ(getFirst(record), first);
    EXPECT_EQ(std::pair(size, buffer[0]), std::pair(1064u, 1064u));
    EXPECT_EQ(std::pair(buffer[263], buffer[266]), std::pair(first->ip, 0xEEEEEEEE));
}

// The adapters that these changes name do not exist, so no address changes.
TEST(Adapters, AnAddressChangeNeedsTheSettingOrACallback)
{
    const Runtime runtime("[SysSocket]\nAdapter.0.Name=open\nAdapter.0.EnableSetIpAndMask=1\nAdapter.1.Name=shut\n"
                          "Adapter.3.Name=unreached\nAdapter.3.EnableSetIpAndMask=1\n");
    const auto change = [](const RTS_WCHAR* name) { return SysSockSetIpAddressAndNetMask(name, &kIpAny, &kIpAny); };
    EXPECT_EQ(change(u"open"), ERR_NO_OBJECT);
    EXPECT_EQ(change(u"shut"), ERR_NO_ACCESS);
    EXPECT_EQ(change(u"unreached"), ERR_NO_ACCESS);

    const auto swapResult = [](EventParam* param) {
        std::swap(static_cast<AddressChangeEvent*>(param->parameter)->result,
                  *static_cast<RTS_RESULT*>(param->userParameter));
    };
    RTS_RESULT before = kAddressChangeHandled;
    RTS_RESULT after = ERR_PENDING;
    EventRegisterCallbackFunction2(EventOpen(kEventBeforeAddressChange, CMPID_SysSocket, nullptr), swapResult, 0,
                                   &before);
    EventRegisterCallbackFunction2(EventOpen(kEventAfterAddressChange, CMPID_SysSocket, nullptr), swapResult, 0,
                                   &after);
    EXPECT_EQ(change(u"shut"), ERR_OK);
    EXPECT_EQ(std::pair(before, after), std::pair(ERR_NO_ACCESS, ERR_OK));
}

TEST(SocketComponent, LogsARefusedOption)
{
    const Runtime runtime;
    LogSetFilter(STD_LOGGER, kLogAllClasses);
    EXPECT_EQ(Socket::Tcp().SetOption(kSockLevelSocket, 777, 0xAB), ERR_FAILED);
    EXPECT_TRUE(Logged(" Level 65535 Opt 777 Val 000000ab Len 4 err "));
}

TEST(SocketComponent, ObjectsMakeSocketsAndGoBackToTheirPool)
{
    const Runtime runtime;
    for (int round = 0; round < 10; ++round)
    {
        auto* object = static_cast<ClassObject*>(CMCreateInstance(kSocketClassId, nullptr));
        ASSERT_NE(object, nullptr);
        const auto* sockets =
            static_cast<SocketInterface*>(object->QueryInterface(object, kSocketInterfaceId, nullptr));
        const SocketParameters tcp{1, kSockFamilyInet, kSockStream, 0};
        EXPECT_EQ(sockets->Create(object, CMPID_SysFile, &tcp, nullptr), RTS_INVALID_HANDLE);
        EXPECT_EQ(sockets->Close(sockets->Create(object, kSocketClassId, &tcp, nullptr)), ERR_OK);
        object->Release(object);
        EXPECT_EQ(CMDeleteInstance2(kSocketClassId, object), ERR_OK);
    }
}
} // namespace
} // namespace quorvin::test
