#include "support/Format.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "support/Scope.h"

namespace
{

// A pointer is passed as the unsigned integer of its size on every ABI that this builds for.
constexpr const char* kPointerDigits = sizeof(void*) == sizeof(unsigned) ? "08x" : "016llx";
static_assert(sizeof(void*) == sizeof(unsigned) || sizeof(void*) == sizeof(unsigned long long));

/// How much longer the rewritten format may be than the original, per character: "%p" grows the most.
constexpr size_t kGrowth = 4;

/// Copies `format` to `out`, which has room for kGrowth times as much, without the "l" of integer conversions, and
/// with "%p" as the hexadecimal digits of a whole pointer, which the C libraries of Linux would prefix. False for "%n".
bool MakePortable(const char* format, char* out)
{
    while (*format != '\0')
    {
        if ((*out++ = *format++) != '%')
            continue;

        const size_t optionsLength = std::strspn(format, "-+ #0123456789.*$'");
        const char* size = format + optionsLength;
        const char* conversion = size + std::strspn(size, "hljztL");
        if (*conversion == 'n')
            return false;
        if (*conversion == '\0')
            continue;
        if (*conversion == 'p' && conversion == format)
        {
            out = std::strcpy(out, kPointerDigits) + std::strlen(kPointerDigits);
            format = conversion + 1;
            continue;
        }

        const bool isLong = *size == 'l' && conversion == size + 1 && std::strchr("diouxX", *conversion) != nullptr;
        const auto kept = static_cast<size_t>((isLong ? size : conversion) - format);
        std::memcpy(out, format, kept);
        out += kept;
        *out++ = *conversion;
        format = conversion + 1;
    }
    *out = '\0';
    return true;
}

} // namespace

int FormatV(std::span<char> buffer, const char* format, va_list args) noexcept
{
    const auto formatWith = [&](char* portable) {
        return MakePortable(format, portable) ? std::vsnprintf(buffer.data(), buffer.size(), portable, args) : -1;
    };

    std::array<char, 1024> scratch;
    const size_t portableLength = kGrowth * std::strlen(format);
    const int length = portableLength < scratch.size()
                           ? formatWith(scratch.data())
                           : NoThrow(-1, [&] { return formatWith(std::string(portableLength, '\0').data()); });
    if (length < 0 && !buffer.empty())
        buffer[0] = '\0';
    return length;
}

int FormatTo(std::span<char> buffer, const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    const int length = FormatV(buffer, format, args);
    va_end(args);
    return length;
}

std::string FormatV(const char* format, va_list args)
{
    va_list measured;
    va_copy(measured, args);
    const int length = FormatV({}, format, measured);
    va_end(measured);
    if (length <= 0)
        return {};

    std::string text(static_cast<size_t>(length), '\0');
    FormatV({text.data(), text.size() + 1}, format, args);
    return text;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const ScopeExit endArgs([&] { va_end(args); });
    return FormatV(format, args);
}
