#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Components/CM/CMUtils.h"

namespace
{

using Outcome = std::pair<std::string, RTS_RESULT>;

/// Runs a write on a heap buffer of exactly `size` bytes that holds "ab".
template <typename Write, typename... Args>
Outcome Into(size_t size, Write write, Args... args)
{
    std::vector<char> buffer(size, '#');
    std::strcpy(buffer.data(), "ab");
    const RTS_RESULT result = write(buffer.data(), size, args...);
    return {buffer.data(), result};
}

TEST(CMUtils, CutTextsAreTerminatedAndReported)
{
    EXPECT_EQ(Into(4, CMUtlSafeStrCpy, "uvwxyz"), Outcome("uvw", ERR_BUFFER_SIZE));
    EXPECT_EQ(Into(7, CMUtlSafeStrCpy, "uvwxyz"), Outcome("uvwxyz", ERR_OK));
    EXPECT_EQ(Into(4, CMUtlSafeStrNCpy, "uvwxyz", 3), Outcome("uvw", ERR_OK));
    EXPECT_EQ(Into(4, CMUtlSafeStrNCpy, "uvwxyz", 4), Outcome("uvw", ERR_BUFFER_SIZE));
    EXPECT_EQ(Into(4, CMUtlSafeStrNCpy, "u", 4), Outcome("u", ERR_OK));
    EXPECT_EQ(Into(4, CMUtlSafeStrNCpy, "u", 5), Outcome("u", ERR_BUFFER_SIZE));
    EXPECT_EQ(Into(5, CMUtlSafeStrCat, "cd"), Outcome("abcd", ERR_OK));
    EXPECT_EQ(Into(4, CMUtlSafeStrCat, "cd"), Outcome("abc", ERR_BUFFER_SIZE));
    EXPECT_EQ(Into(4, CMUtlsnprintf, "%ld", -12), Outcome("-12", ERR_OK));
    EXPECT_EQ(Into(4, CMUtlsnprintf, "%ld", -123), Outcome("-12", ERR_BUFFER_SIZE));
}

TEST(CMUtils, WritesNothingWithoutRoomOrSource)
{
    char text[] = "#";
    RTS_WCHAR wide[] = u"#";
    for (const RTS_RESULT result :
         {CMUtlSafeStrCpy(text, 0, "x"), CMUtlSafeStrNCpy(text, 0, "x", 1), CMUtlSafeStrNCpy(text, 2, nullptr, 1),
          CMUtlSafeStrCat(text, 0, "x"), CMUtlSafeStrCat(nullptr, 2, "x"), CMUtlWToStr(u"x", text, 0),
          CMUtlwstrcpy(wide, 0, u"x"), CMUtlwstrcat(wide, 0, u""), CMUtlwstrcat(wide, 2, u"x"),
          CMUtlStrToW("x", wide, 0), CMUtlSafeMemCpy(text, 1, "xy", 2)})
        EXPECT_EQ(result, ERR_PARAMETER);
    EXPECT_EQ(CMUtlwstrncpy(wide, 0, u"x", 1), ERR_FAILED);
    EXPECT_STREQ(text, "#");
    EXPECT_EQ(wide[0], u'#');
}

TEST(CMUtils, ComparesAndSearchesIgnoringCase)
{
    EXPECT_EQ(CMUtlStrICmp("abc", "ABE"), -2);
    EXPECT_EQ(CMUtlStrICmp("abc", "AB"), 1);
    EXPECT_EQ(CMUtlStrICmp("ab", "ABC"), -1);
    EXPECT_EQ(CMUtlStrICmp("\xC4", "a"), 0xC4 - 'a');
    EXPECT_EQ(CMUtlStrICmp(nullptr, nullptr), -1);
    EXPECT_EQ(CMUtlStrNICmp("abc", "ABD", 2), 0);
    EXPECT_EQ(CMUtlStrNICmp("ab", "ABC", 9), -'C');
    EXPECT_STREQ(CMUtlStrIStr("aaAb!", "AB"), "Ab!");
    EXPECT_EQ(CMUtlStrIStr("", ""), nullptr);
    EXPECT_EQ(CMUtlwstrcmp(u"a\xFFFF", u"a"), 0xFFFF);
    EXPECT_EQ(CMUtlwstrncmp(u"b", u"a", 0), 1);
    EXPECT_EQ(CMUtlwstrncmp(u"abc", u"abd", 2), 0);

    const char* path = "/a/b/c";
    EXPECT_EQ(CMUtlStrRChr(path, path + 3, '/'), path + 2);
}

TEST(CMUtils, WritesNumbers)
{
    const std::tuple<RTS_I32, RTS_I32, size_t, Outcome> cases[] = {
        {-255, 16, 11, {"0xFFFFFF01", ERR_OK}},
        {-255, 16, 10, {"", ERR_PARAMETER}},
        {35, 36, 3, {"Z", ERR_OK}},
        {-1, 2, 33, {std::string(32, '1'), ERR_OK}},
        {5, 1, 3, {"0", ERR_PARAMETER}},
        {std::numeric_limits<RTS_I32>::min(), 10, 12, {"-2147483648", ERR_OK}},
    };
    const auto write = [](char* dest, size_t size, RTS_I32 value, RTS_I32 radix) {
        RTS_RESULT result = ERR_FAILED;
        CMUtlLtoa(value, dest, size, radix, &result);
        return result;
    };
    for (const auto& [value, radix, size, outcome] : cases)
        EXPECT_EQ(Into(size, write, value, radix), outcome);

    const RtsGuid guid{0xA1, 0xB2, 0xC3, {1, 2, 3, 4, 5, 6, 7, 0xF8}};
    char text[38];
    EXPECT_EQ(CMUtlGUIDToString(&guid, text, sizeof(text)), ERR_OK);
    EXPECT_STREQ(text, "{000000a1-00b200c3-01020304-050607f8}");
}

TEST(CMUtils, ConvertsBetweenWidths)
{
    RTS_WCHAR wide[5];
    EXPECT_EQ(CMUtlStrToW("\x80\x81\x9F\xE4!", wide, 5), ERR_FAILED);
    EXPECT_TRUE(std::u16string_view(wide) == u"\x20AC\x81\x178\xE4");
    char narrow[5];
    EXPECT_EQ(CMUtlWToStr(wide, narrow, 5), ERR_OK);
    EXPECT_STREQ(narrow, "\xAC\x81\x78\xE4");
}

TEST(CMUtils, SplitsPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dir\\file.tar.gz", "C:|\\dir\\|file.tar.gz|.tar.gz"},
        {"C:file.txt", "C:||C:file.txt|.txt"},
        {"dir/", "|dir/||#"},
        {"a/b:c", "a/b:||b:c|#"},
    };
    for (const auto& [path, expected] : cases)
    {
        char drive[32], directory[32], name[32], extension[32] = "#";
        SplitFilePath(path, drive, directory, name, extension);
        EXPECT_EQ(std::string(drive) + "|" + directory + "|" + name + "|" + extension, expected);
    }
}

TEST(CMUtils, BinarySearchStaysInsideItsRange)
{
    const std::vector<RTS_UI32> pairs = {0, 10, 0, 20, 0, 30};
    const auto search = [&](size_t keyOffset, RTS_I32 first, RTS_UI32 key) {
        RTS_RESULT result = ERR_FAILED;
        const RTS_I32 index = CMUtlBinarySearch_UI32(pairs.data(), 24, 8, keyOffset, first, key, &result);
        return std::pair(index, result);
    };
    EXPECT_EQ(search(4, 0, 10), std::pair(0, ERR_OK));
    EXPECT_EQ(search(4, 1, 30), std::pair(2, ERR_OK));
    EXPECT_EQ(search(4, 1, 10), std::pair(-1, ERR_NO_OBJECT));
    EXPECT_EQ(search(4, 0, 31), std::pair(-1, ERR_NO_OBJECT));
    EXPECT_EQ(search(5, 0, 10), std::pair(-1, ERR_PARAMETER));
}

TEST(CMUtils, AStringMovesToTheHeapAndSurvivesAFailedExtension)
{
    CMString string;
    const std::string text(32, 'x');
    ASSERT_EQ(CMStringCreate(&string, "Test", text.c_str() + 1), ERR_OK);
    EXPECT_EQ(string.inlineText, text.substr(1));
    ASSERT_EQ(CMStringCreate(&string, "Test", text.c_str()), ERR_OK);
    EXPECT_EQ(CMStringExtend(&string, "Test", std::numeric_limits<RTS_SIZE>::max()), ERR_NO_MEMORY);
    EXPECT_EQ(string.heapText, text);
    EXPECT_EQ(string.capacity, 33u);
    EXPECT_EQ(CMStringExtend(&string, "Test", 100), ERR_OK);
    EXPECT_EQ(string.capacity, 100u);
    EXPECT_EQ(CMStringDelete(&string, "Test"), ERR_OK);
}

} // namespace
