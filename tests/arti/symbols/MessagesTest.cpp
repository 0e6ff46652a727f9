#include "arti/varlists/ReadValues.h"
#include "support/Format.h"

#include <gmock/gmock.h>

namespace quorvin::test
{
namespace
{
using namespace arti;
using namespace std::string_literals;

Variable Sized(uint32_t size, uint8_t swapSize)
{
    return {.size = size, .writeSize = size, .swapSize = swapSize};
}

/// The sizes of the parts, with "|" between messages; or the error.
std::string Layout(Direction direction, RTS_I32 bufferSize, const std::vector<Variable>& variables,
                   bool consistent = false)
{
    std::vector<Message> messages;
    if (const RTS_I32 result =
            BuildMessages(direction, variables, {bufferSize, std::endian::little, 1}, consistent, messages))
        return std::to_string(result);
    std::string layout;
    for (const Message& message : messages)
    {
        for (const Part& part : message.parts)
            layout += Format("%lu ", part.size);
        layout.back() = '|';
    }
    return layout;
}

TEST(Messages, HaveTheseBytes)
{
    const Variable variables[] = {{2, 35, 0, 0, 0}, {1, 0x0106, 4, 4, 2}};
    std::vector<Message> messages;
    ASSERT_EQ(BuildMessages(Direction::Read, variables, {100, std::endian::little, 0x11223344}, true, messages),
              ARTI_OK);
    EXPECT_EQ(AsText(messages[0].request), "\x2E\0\2\0\0\0"
                                           "\2\0\x23\0\0\0\0\0\0\0"
                                           "\1\0\6\1\0\0\4\0\0\0"
                                           "\x44\x33\x22\x11"s);
    EXPECT_EQ(messages[0].answerSize, 13U);

    ASSERT_EQ(BuildMessages(Direction::Write, variables, {100, std::endian::big, 0x11223344}, true, messages), ARTI_OK);
    const RTS_UI8 bit = 1;
    const RTS_UI8 words[] = {'a', 'b', 'c', 'd'};
    const RTS_UI8* values[] = {&bit, words};
    ASSERT_EQ(FillWriteMessage(messages[0], variables, values, std::endian::big), ARTI_OK);
    EXPECT_EQ(AsText(messages[0].request), "\x3C\0\0\0\0\2"
                                           "\0\2\0\0\0\x23\0\0\0\0\1"
                                           "\0\1\0\0\1\6\0\0\0\4badc"
                                           "\x11\x22\x33\x44"s);
}

TEST(Messages, SplitOnlyWhatFitsNoMessageAndOnlyBetweenElements)
{
    const struct
    {
        RTS_I32 bufferSize;
        std::vector<Variable> variables;
        const char* read;
        const char* write;
    } cases[] = {
        {64, {Sized(30, 0), Sized(30, 0)}, "30|30|", "30|30|"},
        {64, {Sized(2, 2), Sized(120, 4)}, "2 48|52|20|", "2 32|44|44|"},
        {64, {Sized(53, 0), Sized(54, 0)}, "53|53|1|", "44|9 25|29|"},
        {39, {Sized(1, 1), Sized(1, 1), Sized(1, 1)}, "1 1|1|", "1 1|1|"},
        {64, {Sized(51, 0), Sized(60, 0)}, "51|53|7|", "44|7 27|33|"}, // no first part of one byte
        {64, {Sized(33, 0), Sized(64, 8)}, "33 16|48|", "33|40|24|"},  // nor of less than an element
        {20, {Sized(0, 0)}, "1|", "-508"},
        {19, {Sized(0, 0)}, "-507", "-508"},
        {24, {Sized(32, 16)}, "-507", "-508"},
        {0, {Sized(4, 4)}, "-507", "-508"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Layout(Direction::Read, c.bufferSize, c.variables), c.read);
        EXPECT_EQ(Layout(Direction::Write, c.bufferSize, c.variables), c.write);
    }

    EXPECT_EQ(Layout(Direction::Read, 64, cases[0].variables, true), "-507");
    EXPECT_EQ(Layout(Direction::Write, 64, cases[0].variables, true), "-510");
    EXPECT_EQ(Layout(Direction::Write, 64, cases[1].variables, true), "-508");
    EXPECT_THROW(Layout(Direction::Read, 64, {Sized(0xFFFFFFFC, 4)}), std::bad_alloc);
    EXPECT_THROW(Layout(Direction::Write, 64, {{0, 0xFFFFFFF0, 100, 100}}), std::bad_alloc);
}

TEST(ReadValues, PublishASplitValueOnlyWholeAndValid)
{
    const Variable variables[] = {Sized(12, 2)};
    std::vector<Message> messages;
    ASSERT_EQ(BuildMessages(Direction::Read, variables, {20, std::endian::big, 1}, false, messages), ARTI_OK);
    ReadValues values(variables, std::endian::big);
    const SymARTIValue& value = *values.Array()[0];
    const auto store = [&](size_t message, const std::string& data) {
        EXPECT_EQ(values.Store(messages[message], AsBytes("\0\0\0\0\0\7"s + data)), ARTI_OK);
        return value.bValid != 0 ? std::string(AsText(ValueBytes(value, 12))) : "invalid";
    };

    EXPECT_EQ(store(0, "\1badcfehg"), "invalid");
    EXPECT_EQ(store(1, "\1jilk"), "abcdefghijkl");
    EXPECT_EQ(RTS_UI32{value.ulTimeStamp}, 7U);
    for (const std::string& badFirstPart : {"\0XXXXXXXX"s, "\1XXXXXXX"s, ""s})
    {
        store(0, badFirstPart);
        EXPECT_EQ(store(1, "\1XXXX"), "invalid");
        store(0, "\1badcfehg");
        store(1, "\1jilk");
        EXPECT_EQ(store(0, "\1YYYYYYYY"), "abcdefghijkl");
    }
    EXPECT_EQ(store(1, "\1YYY"), "invalid");
}
} // namespace
} // namespace quorvin::test
