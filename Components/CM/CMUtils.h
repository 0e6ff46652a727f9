// Text and memory functions that bound their writes and always terminate their output. A size counts characters,
// the terminator included. Letter case is that of ASCII, whatever the host's locale.
#pragma once

#include <cstdarg>

#include "quorvin/Types.h"

// 8-bit texts. A text that was cut gives ERR_BUFFER_SIZE.
RTS_RESULT CMUtlSafeStrCpy(char* dest, RTS_SIZE size, const char* src);
RTS_RESULT CMUtlSafeStrCpy2(char* dest, RTS_SIZE size, const char* src, RTS_SIZE unused = 0);
RTS_RESULT CMUtlSafeStrNCpy(char* dest, RTS_SIZE size, const char* src, RTS_SIZE count);
RTS_RESULT CMUtlSafeStrCat(char* dest, RTS_SIZE size, const char* src);
RTS_RESULT CMUtlvsnprintf(char* dest, RTS_SIZE size, const char* format, va_list args);
RTS_RESULT CMUtlsnprintf(char* dest, RTS_SIZE size, const char* format, ...);
RTS_SIZE CMUtlStrLen(const char* text);
char* CMUtlStrToLower(char* text);
char* CMUtlStrToUpper(char* text);
char* CMUtlStrrev(char* text);

// Both give -1 when either text is null.
RTS_I32 CMUtlStrICmp(const char* text1, const char* text2);
RTS_I32 CMUtlStrNICmp(const char* text1, const char* text2, RTS_SIZE count);

const char* CMUtlStrIStr(const char* text, const char* pattern);

/// Searches backwards from `last` to `start`, both included.
const char* CMUtlStrRChr(const char* start, const char* last, char character);
const char* CMUtlSkipWhiteSpace(const char* text);

// Digits are upper case; radix 16 puts "0x" before them, and only radix 10 has a sign.
char* CMUtlLtoa(RTS_I32 value, char* dest, RTS_SIZE size, RTS_I32 radix, RTS_RESULT* result);
char* CMUtlUltoa(RTS_UI32 value, char* dest, RTS_SIZE size, RTS_I32 radix, RTS_RESULT* result);

struct RtsGuid
{
    RTS_UI32 data1;
    RTS_UI16 data2;
    RTS_UI16 data3;
    RTS_UI8 data4[8];
};

/// Four groups of eight digits between braces: 37 characters.
RTS_RESULT CMUtlGUIDToString(const RtsGuid* guid, char* dest, RTS_SIZE size);

/// Each output may be null, and otherwise has room for the whole path. The extension runs from the path's first ".",
/// and is not written when there is none.
void SplitFilePath(const char* path, char* drive, char* directory, char* fileName, char* extension);

// Memory.
RTS_RESULT CMUtlSafeMemCpy(void* dest, RTS_SIZE destSize, const void* src, RTS_SIZE count);
RTS_RESULT CMUtlSafeMemMove(void* dest, RTS_SIZE destSize, const void* src, RTS_SIZE count);

/// The index of an element, from `firstIndex` on, whose RTS_UI32 at `keyOffset` equals `key`; -1 when there is none.
RTS_I32 CMUtlBinarySearch_UI32(const void* table, RTS_SIZE tableSize, RTS_SIZE elementSize, RTS_SIZE keyOffset,
                               RTS_I32 firstIndex, RTS_UI32 key, RTS_RESULT* result);

// 16-bit texts.

/// Does not report that the text was cut.
RTS_RESULT CMUtlcwstrcpy(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src);

/// ERR_FAILED when fewer than `count` characters were copied.
RTS_RESULT CMUtlcwstrncpy(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src, RTS_SIZE count);

/// Appends all of `src` or nothing.
RTS_RESULT CMUtlcwstrcat(RTS_WCHAR* dest, RTS_SIZE size, const RTS_WCHAR* src);

// Both give 0 when either text is null.
RTS_I32 CMUtlcwstrcmp(const RTS_WCHAR* text1, const RTS_WCHAR* text2);
RTS_I32 CMUtlwstrncmp(const RTS_WCHAR* text1, const RTS_WCHAR* text2, RTS_SIZE count);

RTS_SIZE CMUtlcwstrlen(const RTS_WCHAR* text);
const RTS_WCHAR* CMUtlcwstrchr(const RTS_WCHAR* text, RTS_WCHAR character);
RTS_WCHAR* CMUtlcwtolower(RTS_WCHAR* text);
RTS_WCHAR* CMUtlcwtoupper(RTS_WCHAR* text);

/// Widens Windows-1252 text; ERR_FAILED when it was cut.
RTS_RESULT CMUtlStrToW(const char* src, RTS_WCHAR* dest, RTS_SIZE size);

/// Keeps the low byte of each character; ERR_FAILED when the text was cut.
RTS_RESULT CMUtlCWToStr(const RTS_WCHAR* src, char* dest, RTS_SIZE size);

// Second names of the functions above.
inline constexpr auto& CMUtlStrlwr = CMUtlStrToLower;
inline constexpr auto& CMUtlStrupr = CMUtlStrToUpper;
inline constexpr auto& CMUtlwstrcpy = CMUtlcwstrcpy;
inline constexpr auto& CMUtlwstrncpy = CMUtlcwstrncpy;
inline constexpr auto& CMUtlwstrcat = CMUtlcwstrcat;
inline constexpr auto& CMUtlwstrcmp = CMUtlcwstrcmp;
inline constexpr auto& CMUtlwstrlen = CMUtlcwstrlen;
inline constexpr auto& CMUtlwstrchr = CMUtlcwstrchr;
inline constexpr auto& CMUtlwtolower = CMUtlcwtolower;
inline constexpr auto& CMUtlwtoupper = CMUtlcwtoupper;
inline constexpr auto& CMUtlStrToCW = CMUtlStrToW;
inline constexpr auto& CMUtlWToStr = CMUtlCWToStr;

/// A text that lives inside the object while it is short, else on the heap.
struct CMString
{
    static constexpr RTS_UI32 kInline = 0x1;
    static constexpr RTS_UI32 kOwnsHeap = 0x2;
    static constexpr RTS_UI32 kCreated = 0x10000;

    union {
        char inlineText[32];
        char* heapText;
    };
    RTS_UI32 capacity;
    RTS_UI32 flags;
};

RTS_RESULT CMStringCreate(CMString* string, const char* componentName, const char* text);

/// Makes room for `size` bytes. A new buffer starts empty.
RTS_RESULT CMStringExtend(CMString* string, const char* componentName, RTS_SIZE size);
RTS_RESULT CMStringDelete(CMString* string, const char* componentName);
