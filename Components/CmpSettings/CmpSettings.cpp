#include "Components/CmpSettings/CmpSettings.h"

#include "Components/CM/CMUtils.h"
#include "Components/CM/ComponentFrame.h"
#include "Components/CmpSettings/SettingsStore.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"
#include "support/Sync.h"
#include "support/Text.h"

using settings::SettingsStore;

namespace
{

constexpr size_t kIntegerTextSize = 50;

// Re-entrant: mapping the name of a file to load asks for the database name.
constinit RecursiveMutex g_mutex;
constinit NeverDestroyed<SettingsStore> g_store;

template <typename Action>
RTS_RESULT WithStore(Action action)
{
    const std::lock_guard lock(g_mutex);
    return NoThrow(ERR_NO_MEMORY, [&]() -> RTS_RESULT { return action(*g_store); });
}

/// Hands the stored value to `use`; ERR_FAILED when there is none.
template <typename Use>
RTS_RESULT WithValue(const char* section, const char* key, Use use)
{
    if (section == nullptr || key == nullptr)
        return ERR_PARAMETER;
    return WithStore([&](SettingsStore& store) {
        const std::optional<std::string_view> value = store.Read(section, key);
        return value ? use(*value) : ERR_FAILED;
    });
}

/// Inside an update, a value for which `isSame` holds is left as it is written.
template <typename Predicate>
RTS_RESULT Write(const char* section, const char* key, std::string_view value, Predicate isSame)
{
    if (section == nullptr || key == nullptr)
        return ERR_PARAMETER;
    return WithStore([&](SettingsStore& store) {
        const std::optional<std::string_view> stored =
            store.OpenUpdates() > 0 ? store.Read(section, key) : std::nullopt;
        return stored && isSame(*stored) ? ERR_OK : store.Write(section, key, value);
    });
}

template <typename Char>
std::span<Char> BufferOf(Char* buffer, RTS_I32 size)
{
    return {buffer, buffer != nullptr && size > 0 ? static_cast<size_t>(size) : 0};
}

/// At most `length` characters, and none from a terminator on.
template <typename Char>
std::basic_string_view<Char> TextOf(const Char* text, RTS_I32 length)
{
    size_t count = 0;
    while (count < static_cast<size_t>(length) && text[count] != 0)
        ++count;
    return {text, count};
}

template <typename Text>
RTS_I32 LengthOf(const Text& text)
{
    return static_cast<RTS_I32>(text.size());
}

} // namespace

RTS_RESULT SettgSetDatabaseName(const char* name)
{
    if (name == nullptr)
        return ERR_PARAMETER;
    return WithStore([&](SettingsStore& store) { return store.SetDatabaseName(name); });
}

RTS_RESULT SettgGetDatabaseName(char* buffer, RTS_SIZE size)
{
    return WithStore([&](const SettingsStore& store) {
        const std::string* name = store.DatabaseName();
        return name != nullptr ? CMUtlSafeStrCpy(buffer, size, name->c_str()) : ERR_NOT_INITIALIZED;
    });
}

RTS_RESULT SettgSetOptions(RTS_UI32 splitDatabases)
{
    const std::lock_guard lock(g_mutex);
    g_store->SetSplitOption(splitDatabases);
    return ERR_OK;
}

RTS_UI32 SettgIsOptionSplitDatabases()
{
    const std::lock_guard lock(g_mutex);
    return g_store->SplitOption();
}

RTS_RESULT SettgBeginUpdate()
{
    const std::lock_guard lock(g_mutex);
    g_store->BeginUpdate();
    return ERR_OK;
}

RTS_RESULT SettgEndUpdate()
{
    return WithStore([](SettingsStore& store) { return store.EndUpdate(); });
}

RTS_I32 SettgGetAccessCounter_(RTS_RESULT* result)
{
    const std::lock_guard lock(g_mutex);
    return WithResult(g_store->OpenUpdates(), result);
}

RTS_RESULT SettgGetIntValue(const char* section, const char* key, RTS_I32* value, RTS_I32 defaultValue,
                            RTS_I32 /*unused*/)
{
    if (value == nullptr)
        return ERR_PARAMETER;

    *value = defaultValue;
    return WithValue(section, key, [&](std::string_view stored) {
        *value = settings::ParseInteger(stored);
        return ERR_OK;
    });
}

RTS_RESULT SettgSetIntValue(const char* section, const char* key, RTS_I32 value, RTS_I32 radix)
{
    char text[kIntegerTextSize];
    CMUtlLtoa(value, text, sizeof(text), radix == 2 || radix == 16 ? radix : 10, nullptr);
    return Write(section, key, text, [&](std::string_view stored) { return settings::ParseInteger(stored) == value; });
}

RTS_RESULT SettgGetStringValue(const char* section, const char* key, char* buffer, RTS_I32* size,
                               const char* defaultValue, RTS_I32 /*unused*/)
{
    if (size == nullptr)
        return ERR_PARAMETER;

    const RTS_RESULT result = WithValue(section, key, [&](std::string_view stored) {
        CopyText(BufferOf(buffer, *size), stored);
        *size = LengthOf(stored);
        return ERR_OK;
    });
    if (result != ERR_FAILED)
        return result;

    if (defaultValue != nullptr)
        CopyText(BufferOf(buffer, *size), defaultValue);
    *size = defaultValue != nullptr ? std::clamp(*size, 0, LengthOf(std::string_view(defaultValue)) + 1) : 0;
    return result;
}

RTS_RESULT SettgSetStringValue(const char* section, const char* key, const char* text, RTS_I32 length)
{
    if (text == nullptr || length <= 0)
        return ERR_PARAMETER;
    const std::string_view value = TextOf(text, length);
    return Write(section, key, value, [&](std::string_view stored) { return stored == value; });
}

RTS_RESULT SettgGetWStringValue(const char* section, const char* key, RTS_WCHAR* buffer, RTS_I32* size,
                                const RTS_WCHAR* defaultValue, RTS_I32 /*unused*/)
{
    if (size == nullptr)
        return ERR_PARAMETER;

    const RTS_RESULT result = WithValue(section, key, [&](std::string_view stored) {
        const std::u16string text = settings::DecodeWideText(stored);
        const bool fits = buffer == nullptr || CopyText(BufferOf(buffer, *size), text);
        *size = LengthOf(text);
        return fits ? ERR_OK : ERR_NO_BUFFER;
    });
    if (result != ERR_FAILED)
        return result;

    if (defaultValue != nullptr)
        CopyText(BufferOf(buffer, *size), defaultValue);
    *size = defaultValue != nullptr ? LengthOf(std::u16string_view(defaultValue)) : 0;
    return result;
}

RTS_RESULT SettgSetWStringValue(const char* section, const char* key, const RTS_WCHAR* text, RTS_I32 size)
{
    if (text == nullptr || size < 0)
        return ERR_PARAMETER;

    const std::u16string_view value = TextOf(text, size);
    return NoThrow(ERR_NO_MEMORY, [&] {
        return Write(section, key, settings::EncodeWideText(value),
                     [&](std::string_view stored) { return settings::DecodeWideText(stored) == value; });
    });
}

RTS_RESULT SettgRemoveKey(const char* section, const char* key)
{
    if (section == nullptr || key == nullptr)
        return ERR_PARAMETER;
    return WithStore([&](SettingsStore& store) { return store.Remove(section, key); });
}

std::optional<std::string> SettgFindString(const char* section, const char* key, size_t maxLength)
{
    std::optional<std::string> text;
    WithValue(section, key, [&](std::string_view stored) {
        text = stored.substr(0, maxLength);
        return ERR_OK;
    });
    return text;
}

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SettgGetIntValue>("settggetintvalue", kVersion3560),
    IecRow<&SettgSetIntValue>("settgsetintvalue", kVersion3560),
    IecRow<&SettgGetStringValue>("settggetstringvalue", kVersion3560),
    IecRow<&SettgSetStringValue>("settgsetstringvalue", kVersion3560),
    IecRow<&SettgGetWStringValue>("settggetwstringvalue", kVersion3560),
    IecRow<&SettgSetWStringValue>("settgsetwstringvalue", kVersion3560),
    IecRow<&SettgRemoveKey>("settgremovekey", kVersion3560),
    IecRow<&SettgBeginUpdate>("settgbeginupdate", kVersion3560, 0x5E770B01),
    IecRow<&SettgEndUpdate>("settgendupdate", kVersion3560, 0x5E770E01),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SettgSetDatabaseName),        C_ROW(SettgGetDatabaseName), C_ROW(SettgSetOptions),
    C_ROW(SettgIsOptionSplitDatabases), C_ROW(SettgBeginUpdate),     C_ROW(SettgEndUpdate),
    C_ROW(SettgGetAccessCounter_),      C_ROW(SettgGetIntValue),     C_ROW(SettgSetIntValue),
    C_ROW(SettgGetStringValue),         C_ROW(SettgSetStringValue),  C_ROW(SettgGetWStringValue),
    C_ROW(SettgSetWStringValue),        C_ROW(SettgRemoveKey),       {},
};

constinit ComponentFrame g_frame(CMPID_CmpSettings, kIecFunctions, kFunctions);

RTS_RESULT CmpSettingsExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT CmpSettingsHookFunction(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    if (hook == CH_EXIT_OS)
    {
        const std::lock_guard lock(g_mutex);
        *g_store = SettingsStore();
    }
    return ERR_OK;
}

} // namespace

RTS_RESULT CmpSettings__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = CmpSettingsExportFunctions, .hook = CmpSettingsHookFunction});
}
