// Linux has no code page; UTF-8 stands in for it, whatever the host's locale.
#include "agent/RecordText.h"

#include <locale>

std::string quorvin::agent::ToSystemCodePage(std::u16string_view text)
{
    constexpr size_t kMaxBytesPerUnit = 3;
    const auto& utf8 = std::use_facet<std::codecvt<char16_t, char8_t, std::mbstate_t>>(std::locale::classic());

    std::u8string converted(text.size() * kMaxBytesPerUnit, u8'\0');
    char8_t* out = converted.data();
    const char16_t* const end = text.data() + text.size();
    for (const char16_t* in = text.data(); in != end;)
    {
        std::mbstate_t state{};
        utf8.out(state, in, end, in, out, converted.data() + converted.size(), out);
        if (in != end) // at half a surrogate pair
        {
            *out++ = u8'?';
            ++in;
        }
    }
    return {converted.data(), out};
}
