// CmpSettings: the runtime's configuration store. Values are addressed by section and key, both ignoring case, and
// kept as text in files that stay loaded. Any thread may call these functions.
#pragma once

#include <optional>
#include <string>

#include "quorvin/Component.h"

extern "C" QUORVIN_API RTS_RESULT CmpSettings__Entry(ComponentInitStruct* init);

/// Loads the main file and the files that it includes. A file that is missing or empty is first made a copy of
/// "Master.cfg"; ERR_NO_OBJECT when that gives nothing to load either.
RTS_RESULT SettgSetDatabaseName(const char* name);
RTS_RESULT SettgGetDatabaseName(char* buffer, RTS_SIZE size);

/// With split databases, each component's section may live in a file named after it.
RTS_RESULT SettgSetOptions(RTS_UI32 splitDatabases);
RTS_UI32 SettgIsOptionSplitDatabases();

/// Update brackets nest. Inside one, writes stay in memory; the last SettgEndUpdate saves, the others give ERR_PENDING.
RTS_RESULT SettgBeginUpdate();
RTS_RESULT SettgEndUpdate();
RTS_I32 SettgGetAccessCounter_(RTS_RESULT* result);

/// A missing key gives ERR_FAILED and the default.
RTS_RESULT SettgGetIntValue(const char* section, const char* key, RTS_I32* value, RTS_I32 defaultValue,
                            RTS_I32 unused = 0);
RTS_RESULT SettgSetIntValue(const char* section, const char* key, RTS_I32 value, RTS_I32 radix);

/// `size` is the buffer's size on entry. A value that is found is cut to fit, still with ERR_OK, and `size` becomes
/// its full length, so never index by it. A missing key gives ERR_FAILED and the default.
RTS_RESULT SettgGetStringValue(const char* section, const char* key, char* buffer, RTS_I32* size,
                               const char* defaultValue, RTS_I32 unused = 0);

/// ERR_PARAMETER for what would not read back: a value with CR, LF, ';' or '"', a name with CR, LF, '[' or ']'.
RTS_RESULT SettgSetStringValue(const char* section, const char* key, const char* text, RTS_I32 length);

/// As for 8-bit texts, with sizes in characters; a value that was cut gives ERR_NO_BUFFER.
RTS_RESULT SettgGetWStringValue(const char* section, const char* key, RTS_WCHAR* buffer, RTS_I32* size,
                                const RTS_WCHAR* defaultValue, RTS_I32 unused = 0);
RTS_RESULT SettgSetWStringValue(const char* section, const char* key, const RTS_WCHAR* text, RTS_I32 size);

RTS_RESULT SettgRemoveKey(const char* section, const char* key);

/// SettgGetIntValue for callers to whom a missing key is just the default.
inline RTS_I32 SettgIntOr(const char* section, const char* key, RTS_I32 defaultValue)
{
    RTS_I32 value = defaultValue;
    SettgGetIntValue(section, key, &value, defaultValue);
    return value;
}

/// A text of at most `maxLength` characters; nothing when the key is missing.
std::optional<std::string> SettgFindString(const char* section, const char* key, size_t maxLength = std::string::npos);
