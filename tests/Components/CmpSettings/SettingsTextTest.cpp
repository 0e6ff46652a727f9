/*
 * Checks the text functions beneath the settings component on plain strings, with tables of input
 * and expected result: finding a key, setting a value, parsing integers and encoding wide text.
 */
#include <gtest/gtest.h>

#include "Components/CmpSettings/SettingsText.h"

using namespace settings;

namespace
{

// A bracket inside a value or comment neither opens nor closes a section, and a line without "="
// is no key.
TEST(SettingsText, FindsOnlyLiveKeysOfTheSection)
{
    const struct
    {
        const char* text;
        std::optional<std::string_view> value;
    } cases[] = {
        {"[s]\r\n\t KEY \t= 5 ; five", "5"},
        {"\xEF\xBB\xBF[S]\nkey=\" a b \" c", "a b"},
        {"[S]\nkey=", ""},
        {"[S]\nkey2=1\nakey=2\nx=key=3\n; key=4\nkey\nkey=5", "5"},
        {"[S]\nlist=a[1]\n; [T]\nkey=6", "6"},
        {"; see [S]\nkey=1\nx=[S]\nkey=2\n[S]\nkey=3", "3"},
        {"[S]\n[T]\nkey=1", std::nullopt},
        {"[S2]\nkey=1\n ;[S]\nkey=1\n[S", std::nullopt},
        {"[S] key=1", std::nullopt},
    };
    for (const auto& [text, value] : cases)
    {
        const std::optional<KeyLine> line = FindKey(text, "S", "key");
        EXPECT_EQ(line ? std::optional(line->value) : std::nullopt, value) << text;
    }
}

TEST(SettingsText, WritesWhereTheValueBelongs)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "[S]\nk=v\n"},
        {"[T]", "[T]\n\n[S]\nk=v\n"},
        {"[T]\n", "[T]\n\n[S]\nk=v\n"},
        {"[T]\n\n", "[T]\n\n[S]\nk=v\n"},
        {"[S]", "[S]\nk=v\n"},
        {"[S]\na=1", "[S]\na=1\nk=v\n"},
        {"[S]\na=1\n\nb=2\n", "[S]\na=1\nk=v\n\nb=2\n"},
        {"[S]\na=1\n  [T]\n", "[S]\na=1\nk=v\n  [T]\n"},
        {"[S][T]", "[S]\nk=v\n[T]"},
        {"[S]\nK = \"long\" ; note\n", "[S]\nK = \"v\" ; note\n"},
        {"[S]\nk=\"\" ; note\n", "[S]\nk=\"v\" ; note\n"},
        {"[S]\nk=\nq=\"1\"", "[S]\nk=v\nq=\"1\""},
    };
    // The text is copied out of the table because SetValue edits it in place.
    for (auto [text, expected] : cases)
    {
        SetValue(text, "S", "k", "v", kLf);
        EXPECT_EQ(text, expected);
    }
}

TEST(SettingsText, ReadsIntegers)
{
    const std::pair<const char*, RTS_I32> cases[] = {
        {"42 apples", 42}, {"-42", -42}, {"0x1f", 31}, {"0xFFFFFFFF", -1}, {"4294967295", -1}, {"1f", 1}, {"", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseInteger(text), value) << text;
}

TEST(SettingsText, EncodesWideTextByteByByte)
{
    const std::pair<std::u16string, const char*> cases[] = {
        {u"AB", R"(A\00B\00\00)"},
        {u"\u00E4", R"(\e4\00\00)"},
        {u" \\ ;\"\n", R"(\20\00\5c\00 \00\3b\00\22\00\0a\00\00)"},
        {u"\u0100\u3B41", "\\00\x01"
                          R"(A\3b\00)"},
    };
    for (const auto& [text, encoded] : cases)
    {
        EXPECT_EQ(EncodeWideText(text), encoded);
        EXPECT_TRUE(DecodeWideText(encoded) == text) << encoded;
    }
    // The view ends within the second escape, which is dropped rather than completed from the byte
    // behind the view.
    EXPECT_TRUE(DecodeWideText(std::string_view(R"(A\00\41)").substr(0, 6)) == u"A");
}

} // namespace
