#include "Components/SysFile/ChecksumCache.h"

#include <charconv>
#include <utility>

#include "Components/CmpEventMgr/CmpEventMgr.h"
#include "Components/CmpSettings/CmpSettings.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/PathMap.h"
#include "support/Format.h"
#include "support/Scope.h"

namespace sysfile
{
namespace
{

constexpr char kSection[] = "SysFileMap";

constexpr CmpId kChecksumProvider = 94;
constexpr EventId kEventChecksumKnown = 0x10001;

struct AnnouncedChecksum
{
    RTS_UI32 crc;
    RTS_UI32 size;
};

struct ChecksumAnnouncement
{
    const char* name;
    const AnnouncedChecksum* checksum;
    RTS_UI16 mustBeOne;
    RTS_UI16 mustBeZero;
};

EventHandle g_event = nullptr;

std::optional<std::string> ReadEntry(const std::string& name)
{
    return IsSettingsFile(name) ? std::nullopt : SettgFindString(kSection, name.c_str());
}

void WriteEntry(const std::string& name, const std::string& entry)
{
    if (IsSettingsFile(name))
        return;
    if (SettgSetStringValue(kSection, name.c_str(), entry.c_str(), static_cast<RTS_I32>(entry.size())) == ERR_PARAMETER)
        ForgetChecksum(name);
}

void OnChecksumAnnounced(EventParam* param)
{
    const auto* announcement = static_cast<const ChecksumAnnouncement*>(param->parameter);
    if (announcement == nullptr || announcement->name == nullptr || announcement->checksum == nullptr ||
        announcement->mustBeOne != 1 || announcement->mustBeZero != 0)
        return;

    NoThrow([&] {
        if (const MappedName mapped = MapName(announcement->name); mapped.result == ERR_OK)
            CacheChecksum(mapped.name, announcement->checksum->size, announcement->checksum->crc);
    });
}

std::string LimitField(RTS_SIZE limit)
{
    return Format("0x%llX", static_cast<unsigned long long>(limit));
}

} // namespace

std::optional<RTS_UI32> CachedChecksum(const std::string& name, RTS_SIZE limit)
{
    const std::optional<std::string> entry = ReadEntry(name);
    const std::string beforeCrc = LimitField(limit) + ", 0x";
    if (!entry || !entry->starts_with(beforeCrc))
        return std::nullopt;

    RTS_UI32 crc = 0;
    const auto [end, error] = std::from_chars(entry->data() + beforeCrc.size(), entry->data() + entry->size(), crc, 16);
    if (error != std::errc() || *end != ',')
        return std::nullopt;
    return crc;
}

void CacheChecksum(const std::string& name, RTS_SIZE limit, RTS_UI32 crc)
{
    const char* extension = name.c_str() + std::min(name.rfind('.'), name.size());
    WriteEntry(name, LimitField(limit) + Format(", 0x%X, %X%.4s", crc, crc, extension));
}

void ForgetChecksum(const std::string& name)
{
    if (!IsSettingsFile(name))
        SettgRemoveKey(kSection, name.c_str());
}

void MoveChecksum(const std::string& oldName, const std::string& newName)
{
    const std::optional<std::string> entry = ReadEntry(oldName);
    if (!entry)
    {
        ForgetChecksum(newName);
        return;
    }
    ForgetChecksum(oldName);
    WriteEntry(newName, *entry);
}

void SubscribeToChecksums()
{
    g_event = EventOpen(kEventChecksumKnown, kChecksumProvider, nullptr);
    if (IsValidHandle(g_event))
        EventRegisterCallbackFunction(g_event, OnChecksumAnnounced, /*isIec=*/0);
}

void UnsubscribeFromChecksums()
{
    const EventHandle event = std::exchange(g_event, nullptr);
    if (!IsValidHandle(event))
        return;
    EventUnregisterCallbackFunction(event, OnChecksumAnnounced);
    EventClose(event);
}

} // namespace sysfile
