#include "Components/CmpBinTagUtil/CmpBinTagUtil.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/harness/Files.h"
#include "tests/harness/Runtime.h"
#include "tests/peers/NodeCodec.h"
#include "tests/peers/PlcCodec.h"

namespace quorvin::test
{
namespace
{
using node::Bytes;
using node::Hex;

constexpr RTS_UI8 kFour[] = {1, 2, 3, 4};

class WriterTest : public testing::Test
{
protected:
    void Start(RTS_UI32 size, RTS_UI32 swap = 0)
    {
        buffer = Bytes(size);
        ASSERT_EQ(BTagWriterInit2(&writer, buffer.data(), size, swap), ERR_OK);
        ASSERT_EQ(BTagWriterStartService(&writer, 0x01020304, 0xCD55, 9, 7), ERR_OK);
    }

    Bytes Content() const { return {writer.buffer, writer.buffer + writer.position}; }

    Bytes Message()
    {
        BTagServiceHeader* header = nullptr;
        RTS_UI32 size = 0;
        EXPECT_EQ(BTagWriterFinishService(&writer, &header, &size), ERR_OK);
        EXPECT_EQ(static_cast<void*>(header), buffer.data());
        return {buffer.data(), buffer.data() + size};
    }

    /// A service in which the length fields of two nested tags have to widen.
    void WriteLargeService(RTS_UI32 size)
    {
        ASSERT_EQ(BTagWriterStartService(&writer, 5, 0xCD55, 1, 2), ERR_OK);
        ASSERT_EQ(BTagWriterStartTag(&writer, 0x81, kBTagAlign40, 0), ERR_OK);
        ASSERT_EQ(BTagWriterStartTag(&writer, 0x10, kBTagAlign42, 0), ERR_OK);
        ASSERT_EQ(BTagWriterAppendWString(&writer, u"ab"), ERR_OK);
        ASSERT_EQ(BTagWriterAppendDummyBytes(&writer, 0x77, size), ERR_OK);
        ASSERT_EQ(BTagWriterAppendFillBytes(&writer, 0, kBTagAlign40), ERR_OK);
        ASSERT_EQ(BTagWriterEndTag(&writer, 0x10), ERR_OK);
        ASSERT_EQ(BTagWriteSingleTag(&writer, 0x11, kBTagAlign40, 0, kFour, 4), ERR_OK);
        ASSERT_EQ(BTagWriterEndTag(&writer, 0x81), ERR_OK);
    }

    std::string LargeService(RTS_UI32 size)
    {
        Start(size + 100);
        WriteLargeService(size);
        const Bytes message = Message();
        return {message.begin(), message.end()};
    }

    Bytes buffer;
    BTagWriter writer{};
};

TEST_F(WriterTest, WritesTheseBytes)
{
    Start(100);
    BTagWriteSingleTag(&writer, 0x22, kBTagAlign40, 0, kFour, 4);
    BTagWriteSingleTag(&writer, 0x22, kBTagAlign42, 1, kFour, 4);
    const void* data = kFour;
    RTS_UI32 size = 4;
    BTagWriteSingleTag2(&writer, 0xFF7F, kBTagAlign40, data, size);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(Message(), Hex("55cd 1000 0900 0700 04030201 18000000 0000 0000"
                             "22 848000 01020304  22 06 01020304 0000  fffe03 04 01020304"));

    Start(20, 1);
    EXPECT_EQ(Message(), Hex("cd55 0010 0009 0007 01020304 00000000 0000 0000"));
}

TEST_F(WriterTest, SwappingAHeaderWorksFromEitherSideAndSparesWhatAShortOneLacks)
{
    BTagServiceHeader header{0xCD55, 16, 1, 2, 3, 4, 0x0102, 0};
    const BTagServiceHeader original = header;
    BTagSwapHeader(&header, 1);
    EXPECT_EQ(header.additionalData, 0x0201);
    BTagSwapHeader(&header, 1);
    EXPECT_EQ(std::memcmp(&header, &original, sizeof header), 0);

    header.headerSize = 12 << 8;
    BTagSwapHeader(&header, 1);
    EXPECT_EQ(header.additionalData, 0x0102);
}

TEST_F(WriterTest, LengthFieldsWidenAndTheContentMovesAlong)
{
    for (const RTS_UI32 size : {100U, 124U, 16400U})
    {
        const std::string message = LargeService(size);
        const plc::Tag outer = plc::Decode(Bytes(message.begin(), message.end()), false).At(0x81);
        Bytes expected = Hex("6100 6200 0000");
        expected.resize(expected.size() + size, 0x77);
        EXPECT_EQ(outer.At(0x10).data, expected);
        EXPECT_EQ(outer.At(0x10).offset, 6U + (size > 100 ? 4 : 0) + (size > 16000 ? 4 : 0));
        EXPECT_EQ(outer.At(0x11).data, Hex("01020304"));
    }
}

TEST_F(WriterTest, ASavepointUndoesAnOverflowAndEveryWidening)
{
    Start(20000);
    BTagWriterStartTag(&writer, 0x81, kBTagAlign40, 0);
    BTagWriterStartTag(&writer, 0x10, kBTagAlign42, 0);
    BTagWriterAppendString(&writer, "first");
    const Bytes before = Content();
    BTagWriterSavepoint early;
    BTagWriterCreateSavepoint(&writer, &early);

    const Bytes large(17000, 9);
    EXPECT_EQ(BTagWriterAppendBlob(&writer, large.data(), 17000), ERR_OK);
    BTagWriterSavepoint late;
    BTagWriterCreateSavepoint(&writer, &late);
    EXPECT_EQ(BTagWriterAppendBlob(&writer, large.data(), 17000), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterAppendBlob(&writer, kFour, 1), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterEndTag(&writer, 0x10), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterFinish(&writer, nullptr, nullptr), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterGetAvailableBuffer(&writer), 0U);

    EXPECT_EQ(BTagWriterRestoreSavepoint(&writer, &early), ERR_OK);
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(BTagWriterEndTag(&writer, 0x10), ERR_OK);
    EXPECT_EQ(BTagWriterRestoreSavepoint(&writer, &late), ERR_PARAMETER);
}

TEST_F(WriterTest, WhatIsAvailableFitsAndAReservedAreaInANestedTagStays)
{
    Start(20020);
    BTagWriterStartTag(&writer, 0x81, kBTagAlign40, 0);
    BTagWriterStartTag(&writer, 0x10, kBTagAlign42, 0);
    EXPECT_EQ(BTagWriterGetAvailableBuffer(&writer), 20000U - 6 - 8);

    RTS_UI8* area = nullptr;
    ASSERT_EQ(BTagWriterAppendRaw(&writer, &area, 4), ERR_OK);
    const RTS_UI32 available = BTagWriterGetAvailableBuffer(&writer);
    EXPECT_EQ(BTagWriterAppendDummyBytes(&writer, 0, available + 1), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterAppendDummyBytes(&writer, 0, available), ERR_OK);
    std::memcpy(area, kFour, 4);
    EXPECT_EQ(plc::Decode(Message(), false).At(0x81).At(0x10).U32(), 0x04030201U);
}

TEST_F(WriterTest, RefusesWhatWouldBreakTheFormat)
{
    Start(1000);
    EXPECT_EQ(BTagWriterEndTag(&writer, 1), ERR_BTAG_NO_TAG);
    EXPECT_EQ(BTagWriterAppendFillBytes(&writer, 0, kBTagAlign40), ERR_BTAG_NO_TAG);
    EXPECT_EQ(BTagWriterStartTag(&writer, 1, {8, 0}, 0), ERR_BTAG_ALIGNMENT);
    EXPECT_EQ(BTagWriterStartTag(&writer, 0x81, kBTagAlign42, 0), ERR_BTAG_ALIGNMENT);
    EXPECT_EQ(BTagWriterStartTag(&writer, 1, kBTagAlign40, 6), ERR_PARAMETER);
    for (int depth = 0; depth < 98; ++depth)
        ASSERT_EQ(BTagWriterStartTag(&writer, 0x81, kBTagAlign40, 0), ERR_OK);
    EXPECT_EQ(BTagWriterAppendBlob(&writer, kFour, 4), ERR_BTAG_NOT_DATA_TAG);
    EXPECT_EQ(BTagWriterStartTag(&writer, 0x81, kBTagAlign40, 0), ERR_OK);
    EXPECT_EQ(BTagWriterStartTag(&writer, 1, kBTagAlign40, 0), ERR_BTAG_TOO_DEEP);

    Start(100);
    BTagWriterStartTag(&writer, 1, kBTagAlign42, 0);
    EXPECT_EQ(BTagWriterStartTag(&writer, 2, kBTagAlign40, 0), ERR_BTAG_INSIDE_DATA_TAG);
    EXPECT_EQ(BTagWriterEndTag(&writer, 2), ERR_PARAMETER);
    EXPECT_EQ(BTagWriterEndTag(&writer, 1), ERR_BTAG_ALIGNMENT);
    EXPECT_EQ(BTagWriterAppendFillBytes(&writer, 0, {4, 4}), ERR_BTAG_ALIGNMENT);
    EXPECT_EQ(BTagWriterFinish(&writer, nullptr, nullptr), ERR_BTAG_TAGS_OPEN);

    EXPECT_EQ(BTagWriterInit(&writer, buffer.data(), 19), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterInit(&writer, buffer.data() + 2, 40), ERR_BTAG_ALIGNMENT);
}

TEST_F(WriterTest, GoesOnInAnotherBuffer)
{
    Start(28);
    BTagWriterStartTag(&writer, 1, kBTagAlign40, 0);
    BTagWriterAppendBlob(&writer, kFour, 4);

    Bytes other(32);
    RTS_UI8* content = nullptr;
    EXPECT_EQ(BTagWriterSwitchBuffer(&writer, other.data(), 27, &content), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterSwitchBuffer(&writer, other.data(), 32, &content), ERR_OK);
    EXPECT_EQ(content, buffer.data() + 20);
    BTagWriterAppendBlob(&writer, kFour, 4);
    BTagWriterEndTag(&writer, 1);

    RTS_UI32 size = 0;
    ASSERT_EQ(BTagWriterFinish(&writer, &content, &size), ERR_OK);
    EXPECT_EQ(Bytes(content, content + size), Hex("01 888000 01020304 01020304"));
}

TEST_F(WriterTest, AFileGetsTheSameBytesAsMemory)
{
    const std::string expected = LargeService(17000) + LargeService(8);
    const Runtime runtime;
    ASSERT_EQ(BTagWriterFileInit2(&writer, "tags.bin"), ERR_OK);
    SysFileGuard file(writer.file);
    for (const RTS_UI32 size : {17000, 8})
    {
        WriteLargeService(size);
        EXPECT_EQ(BTagWriterFinishService(&writer, nullptr, nullptr), ERR_OK);
    }
    RTS_UI8* area = nullptr;
    EXPECT_EQ(BTagWriterAppendRaw(&writer, &area, 4), ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(BTagWriterFinish(&writer, nullptr, nullptr), ERR_OK);
    file.Close();
    EXPECT_TRUE(ReadFile("tags.bin") == expected);
}

TEST_F(WriterTest, AStreamGrowsItsSharedBufferAndGivesItBack)
{
    const std::string expected = LargeService(8) + LargeService(150000) + LargeService(400000);
    const Runtime runtime;
    SysFileGuard file(SysFileOpen("tags.bin", AM_WRITE, nullptr));
    std::string flushed;
    const BTagFlushCallback collect = [](const RTS_UI8* bytes, RTS_UI32 size, void* user) {
        static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(bytes), size);
    };
    ASSERT_EQ(BTagWriterFileStreamInit2(&writer, file.Get(), collect, &flushed), ERR_OK);
    BTagWriter second{};
    EXPECT_EQ(BTagWriterFileStreamInit(&second, file.Get()), ERR_NO_MEMORY);
    for (const RTS_UI32 size : {8, 150000, 400000})
    {
        WriteLargeService(size);
        EXPECT_EQ(BTagWriterFinishService(&writer, nullptr, nullptr), ERR_OK);
    }
    EXPECT_EQ(BTagWriterFinish(&writer, nullptr, nullptr), ERR_OK);

    ASSERT_EQ(BTagWriterFileStreamInit(&second, file.Get()), ERR_OK);
    EXPECT_GT(BTagWriterGetAvailableBuffer(&second), 465536U);
    BTagWriterStartTag(&second, 1, kBTagAlign40, 0);
    EXPECT_EQ(BTagWriterAppendBlob(&second, kFour, UINT32_MAX), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterFinish(&second, nullptr, nullptr), ERR_BTAG_OVERFLOW);
    EXPECT_EQ(BTagWriterFileStreamInit(&writer, file.Get()), ERR_OK);

    file.Close();
    EXPECT_TRUE(ReadFile("tags.bin") == expected);
    EXPECT_TRUE(flushed == expected);
}
} // namespace
} // namespace quorvin::test
