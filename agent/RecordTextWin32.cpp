#include "agent/RecordText.h"

#include <windows.h>

std::string quorvin::agent::ToSystemCodePage(std::u16string_view text)
{
    const auto convert = [text](char* buffer, size_t size) {
        return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                   static_cast<int>(text.size()), buffer, static_cast<int>(size), nullptr, nullptr);
    };
    std::string converted(convert(nullptr, 0), '\0');
    convert(converted.data(), converted.size());
    return converted;
}
