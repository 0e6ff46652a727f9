/*
 * Checks what a PLC device inherits from its base class, together with reply delivery, the hash
 * and the directory listing. The device tests put state straight into a ReplayingDevice, through
 * its exposed symbol members or SetMotorola, so no connection is involved. The logging test needs
 * a Runtime to exist before the logger is opened.
 */
#include <gmock/gmock.h>

#include "Components/CmpLog/CmpLog.h"
#include "quorvin/Config.h"
#include "quorvin/Hash.h"
#include "tests/client/device/ReplayingDevice.h"
#include "tests/harness/Runtime.h"

namespace quorvin::test
{
namespace
{

using testing::ElementsAre;

TEST(DeviceBase, TypeIdsFollowTheTypeName)
{
    // The low bits give a basic type and the high bits its kind. 0x20000 marks an array, so ARRAY
    // OF INT gives 0x20000 + 4, and an array of arrays of REAL carries the mark once, 0x20000 +
    // 10. An unknown name such as Motor counts as 19 (0x13). POINTER and ENUM take their low part
    // from the size.
    const struct
    {
        std::string name;
        RTS_UI32 size;
        RTS_UI32 id;
    } cases[] = {
        {"BOOL", 1, 0},
        {"word", 2, 6},
        {"Dt", 4, 17},
        {"BIT", 0, 25},
        {"POINTER", 2, 0x40006},
        {"ref", 4, 0x40009},
        {"ENUM", 4, 0x80009},
        {"ENUM", 1, 0x80006},
        {"DATA", 8, 0x10003},
        {"", 0, 19},
        {"M\xF6tor\xFF", 8, 19},
        {"POINTER TO INT", 4, 19},
        {"ARRAY [0..9] OF INT", 20, 0x20004},
        {"array [0..1] OF ARRAY [0..2] OF REAL", 24, 0x2000A},
        {"ARRAY [1..2] OF Motor", 8, 0x20013},
        {"ARRAY", 8, 0x30003},
        {"ARRAY [0..1000000]", 8, 0x30003},
        {"ARRAY [0..1000000] OF", 8, 0x30003},
    };
    const ReplayingDevice plc;
    for (const auto& c : cases)
        EXPECT_EQ(plc.GetTypeIdByName(c.name.c_str(), c.size), c.id) << c.name;
}

TEST(DeviceBase, DirectAddressesAreBuiltFromAreaSizeAndOffset)
{
    // The offset is divided by the size: 10 / 2 gives %MW5. Size 0 means a bit, counted in 16-bit
    // words, so 35 = 2 * 16 + 3 gives %IX2.3. A short buffer cuts the text but keeps its
    // terminator, and an unsupported size or area gives an empty text, still with PLCCOM_OK.
    const struct
    {
        RTS_UI16 area;
        RTS_UI32 size, offset;
        RTS_I32 bufferSize;
        const char* text;
    } cases[] = {
        {0, 2, 10, 16, "%MW5"}, {1, 0, 35, 16, "%IX2.3"}, {2, 4, 8, 16, "%QD2"}, {0, 1, 7, 16, "%MB7"},
        {2, 4, 8, 3, "%Q"},     {0, 8, 8, 16, ""},        {0, 3, 9, 16, ""},     {3, 2, 8, 16, ""},
    };
    PlcSymbolDesc symbol;
    ReplayingDevice plc;
    plc.m_pSymbols = &symbol;
    plc.m_ulNumOfSymbols = 1;
    for (const auto& c : cases)
    {
        symbol.usArea = c.area;
        symbol.ulSize = c.size;
        symbol.ulOffset = c.offset;
        std::vector<char> buffer(c.bufferSize, 'x');
        EXPECT_EQ(plc.GetSymbolAddress(0, buffer.data(), c.bufferSize), PLCCOM_OK);
        EXPECT_STREQ(buffer.data(), c.text);
    }
    char buffer[8];
    EXPECT_EQ(plc.GetSymbolAddress(1, buffer, sizeof buffer), PLCCOM_INVALID_PARAMETER);
    EXPECT_EQ(plc.GetSymbolAddress(0, buffer, 0), PLCCOM_INVALID_PARAMETER);
}

TEST(DeviceBase, SwapsOnlyForABigEndianPlc)
{
    ReplayingDevice plc;
    RTS_UI8 bytes[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(plc.SwapWord(0x1234), 0x1234);
    EXPECT_EQ(plc.SwapBytes(bytes, 4), -1);

    plc.SetMotorola(1);
    EXPECT_EQ(plc.SwapWord(0x1234), 0x3412);
    EXPECT_EQ(plc.SwapLong(0x80), INT32_MIN);
    // Two elements of two bytes are four bytes, so 5 and 6 stay as they are.
    plc.SwapArray(bytes, 2, 2);
    EXPECT_THAT(bytes, ElementsAre(2, 1, 4, 3, 5, 6));
}

TEST(DeviceBase, LogsThroughItsFilterWithThePlcNameAsData)
{
    const Runtime runtime("[CmpLog]\nLogger.0.Name=Test\nLogger.0.Filter=0xFFFFFFFF\n");
    PlcConfig config;
    config.pszName = DuplicateText("%s%n");
    config.bLogToFile = 1;
    config.ulLogFilter = QUORVIN_LOG_ERROR;
    ReplayingDevice plc(&config, nullptr, LogOpen("Test", nullptr));

    plc.Log(QUORVIN_LOG_INFO, 0, "filtered");
    plc.Log(QUORVIN_LOG_ERROR, 0, "result %ld", -301);
    plc.SetLogging(0, QUORVIN_LOG_ERROR);
    plc.Log(QUORVIN_LOG_ERROR, 0, "switched off");

    EXPECT_TRUE(Logged("[%s%n]: result -301"));
    EXPECT_FALSE(Logged("filtered"));
    EXPECT_FALSE(Logged("switched off"));
}

TEST(DeviceBase, AReplyGoesIntoTheCallersBufferOnlyWhenItFits)
{
    RTS_UI8 own[3] = {};
    RTS_UI8* buffer = own;
    RTS_UI32 size = sizeof own;
    EXPECT_FALSE(ReplyOutput(&buffer, nullptr).IsValid());
    // Four bytes do not fit into three. The size drops to 0, so it has to be set again before the
    // next delivery.
    EXPECT_EQ(ReplyOutput(&buffer, &size).Deliver(AsBytes("four")), PLCCOM_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 0u);

    size = sizeof own;
    EXPECT_EQ(ReplyOutput(&buffer, &size).Deliver(AsBytes("ab")), PLCCOM_OK);
    EXPECT_EQ(size, 2u);
    EXPECT_THAT(own, ElementsAre('a', 'b', 0));
}

struct KeyedValue : HashContent
{
    void OnInsert(const char* ownKey) override { key = ownKey; }
    const char* key = nullptr;
};

TEST(Hash, KeepsTheFirstValueOfAKeyInAnyLetterCase)
{
    // Four keys in two buckets force at least one bucket to be shared.
    Hash hash(2);
    for (const char* key : {"", "a", "Motor", "\xE4\xFF\x80"})
    {
        auto* value = new KeyedValue;
        // The string is a temporary that ends with this statement, so value->key has to point at
        // storage that the hash keeps.
        EXPECT_EQ(hash.Insert(std::string(key).c_str(), value), value);
        EXPECT_EQ(hash.Find(key), value);
        EXPECT_STREQ(value->key, key);
    }
    const HashContent* first = hash.Find("Motor");
    EXPECT_EQ(hash.Insert("MOTOR", new KeyedValue), nullptr);
    EXPECT_EQ(hash.Find("mOtOr"), first);
    EXPECT_EQ(hash.Find("Moto"), nullptr);
}

TEST(Hash, WithoutBucketsStoresNothing)
{
    for (const RTS_I32 buckets : {0, -5})
    {
        Hash hash(buckets);
        // Lives on the stack, so a hash that refuses it must not delete it either.
        KeyedValue value;
        EXPECT_EQ(hash.Insert("a", &value), nullptr);
        EXPECT_EQ(hash.Find("a"), nullptr);
    }
}

TEST(DirInfo, KeepsItsEntriesWhileItGrows)
{
    constexpr RTS_I32 kCount = 70;
    CDirInfo listing;
    // Each name is a temporary, so the listing has to copy it. The flag equals the index, which
    // lets the loop below match name, flag and position.
    for (RTS_I32 i = 0; i < kCount; ++i)
        ASSERT_EQ(listing.AddEntry(std::to_string(i).c_str(), i), 1);

    const char* name = nullptr;
    RTS_UI32 flag = 0;
    for (RTS_I32 i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(listing.GetEntry(&name, &flag, i), 1);
        EXPECT_EQ(name, std::to_string(flag));
        EXPECT_EQ(flag, static_cast<RTS_UI32>(i));
    }
    EXPECT_EQ(listing.GetEntry(&name, &flag, kCount), 0);
    EXPECT_EQ(listing.GetEntry(&name, &flag, -1), 0);
}

} // namespace
} // namespace quorvin::test
