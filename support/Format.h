// printf formatting with the same meaning on every build: "%ld", "%lu" and "%lx" take 32-bit values ("%lld" takes
// 64-bit ones), "%p" gives as many hexadecimal digits as a pointer has, without a prefix, and "%n" is refused.
#pragma once

#include <cstdarg>
#include <span>
#include <string>

/// Always terminates a buffer that is not empty. Returns the length that the whole text needs, or -1 on failure.
int FormatV(std::span<char> buffer, const char* format, va_list args) noexcept;
int FormatTo(std::span<char> buffer, const char* format, ...) noexcept;

/// The whole text; empty on failure.
std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...);
