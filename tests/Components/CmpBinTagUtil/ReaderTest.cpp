#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"

#include <gtest/gtest.h>

#include "support/Format.h"
#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/NodeCodec.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;
using node::Hex;

/// 1 "ab", 0x81 {2 "c", 3 "de"}, 4 "", 0x82 {5 "f"}; the first length is padded beyond five bytes.
const Bytes kTree = Hex("01 82808080808000 6162  8101 07 02 01 63 03 02 6465  04 00  8201 03 05 01 66");

BTagReader ReaderOver(const Bytes& bytes)
{
    BTagReader reader{};
    BTagReaderInit(&reader, bytes.data(), static_cast<RTS_UI32>(bytes.size()));
    return reader;
}

std::string WalkTwoLevels(BTagReader& reader)
{
    std::string seen;
    RTS_UI32 parent = 0;
    RTS_UI32 id = 0;
    RTS_UI32 size = 0;
    BTagResult result = ERR_OK;
    for (const RTS_UI8* content = BTagReaderGetFirstTag(&reader, &parent, &id, &size, &result); result == ERR_OK;
         content = BTagReaderGetNextTag(&reader, &parent, &id, &size, &result))
        seen += Format("%d/%d=%s ", parent, id, std::string(content, content + size).c_str());
    return seen + std::to_string(result);
}

TEST(ReaderTest, WalksTwoLevelsInMemoryAndInAFile)
{
    constexpr char kExpected[] = "-1/1=ab 129/2=c 129/3=de -1/4= 130/5=f 16";
    BTagReader reader = ReaderOver(kTree);
    EXPECT_EQ(WalkTwoLevels(reader), kExpected);

    const Runtime runtime;
    WriteFile("tags.bin", "head" + std::string(kTree.begin(), kTree.end()));
    const SysFileGuard file(SysFileOpen("tags.bin", AM_READ, nullptr));
    for (const auto& [room, expected] : {std::pair(6U, kExpected), std::pair(4U, "-1/1=ab 129/2=c 1")})
    {
        Bytes contents(room);
        SysFileSetPos(file.Get(), 4);
        ASSERT_EQ(BTagReaderFileInit(&reader, contents.data(), room, file.Get()), ERR_OK);
        EXPECT_EQ(WalkTwoLevels(reader), expected);
    }
}

TEST(ReaderTest, MovesThroughTheStatesAndBackToASavepoint)
{
    BTagReader reader = ReaderOver(kTree);
    BTagReaderSavepoint start;
    BTagReaderCreateSavepoint(&reader, &start);
    const auto states = [&] {
        std::string seen;
        for (BTagReaderState state = kBTagFollows; state != kBTagEndOfData; seen += std::to_string(state))
            EXPECT_EQ(BTagReaderMoveNext(&reader, &state), ERR_OK);
        return seen;
    };
    EXPECT_EQ(states(), "010010110100112");
    EXPECT_EQ(BTagReaderSkipContent(&reader), ERR_BTAG_NO_TAG);

    BTagReaderSavepoint end;
    BTagReaderCreateSavepoint(&reader, &end);
    EXPECT_EQ(BTagReaderRestoreSavepoint(&reader, &start), ERR_OK);
    EXPECT_EQ(BTagReaderRestoreSavepoint(&reader, &end), ERR_PARAMETER);
    EXPECT_EQ(states(), "010010110100112");
}

TEST(ReaderTest, ABadHeaderLeavesTheReaderWhereItWas)
{
    Bytes nested;
    for (int depth = 0; depth < 101; ++depth)
    {
        const size_t size = nested.size();
        nested.insert(nested.begin(), {0x81, 0x01, static_cast<uint8_t>(size | 0x80), static_cast<uint8_t>(size >> 7)});
    }
    const struct
    {
        Bytes bytes;
        BTagResult result;
        RTS_UI32 offset;
    } kCases[] = {
        {Hex("01"), ERR_BTAG_OVERFLOW, 0},
        {Hex("01 02 00"), ERR_BTAG_OVERFLOW, 0},
        {Hex("01 ffffffff0f 00"), ERR_BTAG_OVERFLOW, 0},
        {Hex("01 ffffffff1f 00"), ERR_BTAG_NUMBER_TOO_LARGE, 0},
        {Hex("01 808080808001"), ERR_BTAG_NUMBER_TOO_LARGE, 0},
        {Hex("8101 03 02 02 00 00"), ERR_BTAG_PAST_PARENT, 3},
        {Hex("8101 01 02 00"), ERR_BTAG_PAST_PARENT, 3},
        {nested, ERR_BTAG_TOO_DEEP, 400},
    };
    for (const auto& [bytes, expected, offset] : kCases)
    {
        BTagReader reader = ReaderOver(bytes);
        BTagReaderState state = kBTagFollows;
        BTagResult result = ERR_OK;
        while (result == ERR_OK && state == kBTagFollows)
            result = BTagReaderMoveNext(&reader, &state);
        EXPECT_EQ(result, expected) << testing::PrintToString(bytes);
        EXPECT_EQ(reader.offset, offset);
    }
}

TEST(ReaderTest, GivesTexts)
{
    const struct
    {
        const char* tag;
        RTS_UI32 terminate;
        std::string_view expected;
    } kCases[] = {
        {"01 04 61006200", 0, {"a", 2}}, {"01 02 6162", 0, "ab"}, {"01 02 6162", 1, {"a", 2}}, {"01 00", 0, ""},
        {"01 00", 1, {"", 1}},
    };
    for (const auto& [tag, terminate, expected] : kCases)
    {
        Bytes bytes = Hex(tag);
        BTagReader reader = ReaderOver(bytes);
        BTagReaderMoveNext(&reader, nullptr);
        const char* text = nullptr;
        RTS_UI32 length = 0;
        ASSERT_EQ(BTagReaderGetString(&reader, &text, &length, terminate), ERR_OK);
        EXPECT_EQ(std::string_view(text, length), expected);
    }
}
} // namespace
} // namespace quorvin::test
