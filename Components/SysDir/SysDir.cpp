#include "Components/SysDir/SysDir.h"

#include "Components/CM/ComponentFrame.h"
#include "Components/SysDir/SysDirOs.h"
#include "Components/SysFile/FileName.h"
#include "Components/SysFile/PathMap.h"
#include "support/HandleTable.h"
#include "support/NeverDestroyed.h"
#include "support/Text.h"

using sysfile::CallMapped;
using sysfile::CallMapped2;
using sysfile::MappedName;
using sysfile::WithExpandedName;
using sysfile::WithMappedName;

namespace
{

constexpr size_t kMaxSearchNameLength = 255;
constexpr size_t kSearchPatternSize = 520;

struct Listing
{
    std::vector<sysdir::os::Entry> entries;
    size_t next = 0;
    std::optional<RTS_HANDLE> placeholders; ///< the iterator with which a listing of the root goes on
};

constinit NeverDestroyed<HandleTable<Listing>> g_listings;

MappedName MapDirectory(std::string_view name)
{
    if (name == ".")
        return sysfile::MapName("");
    return sysfile::MapName(name == "visu" ? "./visu" : name);
}

std::string SearchPattern(const std::string& name)
{
    if (name.empty())
        return ".\\*.*";
    if (name.find_first_of("*?") != std::string::npos)
        return name;
    return name + (sysfile::EndsWithSeparator(name) ? "*.*" : "\\*.*");
}

RTS_RESULT ReadNext(Listing& listing, char* entry, RTS_SIZE size, SysDirEntryInfo* info)
{
    if (listing.next == listing.entries.size())
        return ERR_END_OF_LIST;

    const sysdir::os::Entry& found = listing.entries[listing.next++];
    SetOptional(info, {.creation = found.info.creation,
                       .lastAccess = found.info.lastAccess,
                       .lastModification = found.info.lastModification,
                       .size = static_cast<RTS_UI32>(found.info.size),
                       .kind = found.info.isDirectory ? kDirEntryDirectory : kDirEntryFile});
    return entry == nullptr || CopyText({entry, size}, found.name) ? ERR_OK : ERR_BUFFER_SIZE;
}

RTS_RESULT StartListing(std::string_view name, Listing& listing)
{
    const std::optional<std::string> expanded = sysfile::ExpandEnvironment(name, kSearchPatternSize);
    if (name.size() > kMaxSearchNameLength || !expanded)
        return ERR_NO_BUFFER;
    listing.entries = sysdir::os::Search(SearchPattern(*expanded));
    return listing.entries.empty() ? ERR_PARAMETER : ERR_OK;
}

/// Where the part of a path ends that can only exist: "/", "C:/" or "//server/share/".
size_t RootLength(std::string_view path)
{
    const auto afterSlash = [path](size_t from) { return std::min(path.find('/', from), path.size() - 1) + 1; };
    if (path.starts_with("//"))
        return afterSlash(afterSlash(2));
    return path.starts_with('/') || path.find(':') == 1 ? afterSlash(0) : 0;
}

RTS_RESULT CreateWithParents(const std::string& name)
{
    std::string path = sysfile::WithSlashes(name);
    if (!path.ends_with('/'))
        path += '/';

    RTS_RESULT result = ERR_NO_OBJECT;
    for (size_t end = path.find('/', RootLength(path)); end != std::string::npos; end = path.find('/', end + 1))
    {
        result = sysfile::os::MakeDirectory(path.substr(0, end));
        if (result != ERR_OK && result != ERR_DUPLICATE)
            break;
    }
    return result;
}

} // namespace

SysDirHandle SysDirOpen_(const char* name, char* entry, RTS_SIZE size, SysDirEntryInfo* info, RTS_RESULT* result)
{
    if (name == nullptr)
        return NoHandle(result, ERR_PARAMETER);

    SysDirHandle handle = RTS_INVALID_HANDLE;
    const RTS_RESULT outcome = NoThrow(ERR_NO_MEMORY, [&] {
        const auto listing = std::make_shared<Listing>();
        if (const RTS_RESULT started = StartListing(name, *listing); started != ERR_OK)
            return started;
        handle = g_listings->Add(listing);
        return ReadNext(*listing, entry, size, info);
    });
    return WithResult(handle, result, outcome);
}

RTS_RESULT SysDirRead_(SysDirHandle listing, char* entry, RTS_SIZE size, SysDirEntryInfo* info)
{
    const std::shared_ptr<Listing> open = g_listings->Find(listing);
    if (!open || entry == nullptr || size == 0)
        return ERR_PARAMETER;
    return ReadNext(*open, entry, size, info);
}

RTS_RESULT SysDirClose_(SysDirHandle listing)
{
    g_listings->Remove(listing);
    return ERR_OK;
}

RTS_RESULT SysDirCreate_(const char* name)
{
    return WithExpandedName(name, sysfile::os::MakeDirectory);
}

RTS_RESULT SysDirDelete_(const char* name)
{
    return WithExpandedName(name, [](const std::string& expanded) { return OkOrFailed(sysdir::os::Remove(expanded)); });
}

RTS_RESULT SysDirRename_(const char* oldName, const char* newName)
{
    return SysFileRename_(oldName, newName);
}

SysDirHandle SysDirOpen(const char* name, char* entry, RTS_SIZE size, SysDirEntryInfo* info, RTS_RESULT* result)
{
    return WithMappedName<MapDirectory>(name, RTS_INVALID_HANDLE, result, [&](const std::string& mapped) {
        const SysDirHandle handle = SysDirOpen_(mapped.c_str(), entry, size, info, result);
        const std::shared_ptr<Listing> root = *name == '\0' ? g_listings->Find(handle) : nullptr;
        const RTS_HANDLE placeholders = SysFileGetFirstConfiguredPath(nullptr, 0, nullptr, 0, nullptr);
        if (root && IsValidHandle(placeholders))
            root->placeholders = placeholders;
        return handle;
    });
}

RTS_RESULT SysDirRead(SysDirHandle listing, char* entry, RTS_SIZE size, SysDirEntryInfo* info)
{
    RTS_RESULT result = SysDirRead_(listing, entry, size, info);
    const std::shared_ptr<Listing> ended = result == ERR_END_OF_LIST ? g_listings->Find(listing) : nullptr;
    if (ended && ended->placeholders)
    {
        SetOptional(info, {.kind = kDirEntryDirectory});
        ended->placeholders = SysFileGetNextConfiguredPath(*ended->placeholders, nullptr, 0, entry, size, &result);
    }
    return result;
}

RTS_RESULT SysDirClose(SysDirHandle listing)
{
    return SysDirClose_(listing);
}

RTS_RESULT SysDirCreate(const char* name)
{
    return SysDirCreate2(name, /*createParents=*/0);
}

RTS_RESULT SysDirCreate2(const char* name, RTS_I32 createParents)
{
    return WithMappedName<MapDirectory>(name, [&](const std::string& mapped) {
        const RTS_RESULT result = SysDirCreate_(sysfile::WithSlashes(mapped).c_str());
        return result == ERR_NO_OBJECT && createParents != 0 ? WithExpandedName(mapped.c_str(), CreateWithParents)
                                                             : result;
    });
}

RTS_RESULT SysDirDelete(const char* name)
{
    return CallMapped<MapDirectory, SysDirDelete_>(name);
}

RTS_RESULT SysDirRename(const char* oldName, const char* newName)
{
    return CallMapped2<MapDirectory, SysDirRename_>(oldName, newName);
}

RTS_RESULT SysDirGetCurrent(char* buffer, RTS_SIZE size)
{
    if (buffer == nullptr)
        return ERR_PARAMETER;

    return NoThrow(ERR_NO_MEMORY, [&] {
        const std::optional<std::string> current = sysdir::os::Current();
        if (!current)
            return ERR_FAILED;
        return CopyText({buffer, std::min(size, sysfile::kSystemNameSize)}, *current) ? ERR_OK : ERR_BUFFER_SIZE;
    });
}

RTS_RESULT SysDirSetCurrent(const char* name)
{
    if (name == nullptr)
        return ERR_PARAMETER;
    if (std::string_view(name).size() >= sysfile::kSystemNameSize)
        return ERR_BUFFER_SIZE;
    return NoThrow(ERR_NO_MEMORY, [&] { return OkOrFailed(sysdir::os::SetCurrent(name)); });
}

namespace
{

/// A name from an IEC program leads into the IEC directories. One that is refused or too long for them must not get a
/// second chance outside; after any other failure it is used as given.
MappedName IecName(std::string_view name)
{
    char directory[kSysFileNameSize];
    const RTS_RESULT result = SysFileGetIecPath2(std::string(name).c_str(), 0, directory, sizeof(directory));
    if (result == ERR_NO_ACCESS || result == ERR_BUFFER_SIZE)
        return {result};
    if (result != ERR_OK)
        return {.name = std::string(name)};
    return {.name = std::string(directory).append(sysfile::FileNamePart(name.substr(name.rfind('%') + 1)))};
}

SysDirHandle IecOpen(const char* name, char* entry, RTS_SIZE size, SysDirEntryInfo* info, RTS_RESULT* result)
{
    return WithMappedName<IecName>(name, RTS_INVALID_HANDLE, result, [&](const std::string& mapped) {
        return SysDirOpen(mapped.c_str(), entry, size, info, result);
    });
}

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&IecOpen>("sysdiropen", kVersion3560),
    IecRow<&SysDirRead>("sysdirread", kVersion3560),
    IecRow<&SysDirClose>("sysdirclose", kVersion3560),
    IecRow<&CallMapped<IecName, SysDirCreate>>("sysdircreate", kVersion3560),
    IecRow<&CallMapped<IecName, SysDirCreate2, RTS_I32>>("sysdircreate2", kVersion3560, 0x03802B43),
    IecRow<&CallMapped<IecName, SysDirDelete>>("sysdirdelete", kVersion3560),
    IecRow<&CallMapped2<IecName, SysDirRename>>("sysdirrename", kVersion3560),
    IecRow<&SysDirGetCurrent>("sysdirgetcurrent", kVersion3560),
    IecRow<&CallMapped<IecName, SysDirSetCurrent>>("sysdirsetcurrent", kVersion3560),
    {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysDirOpen),       C_ROW(SysDirRead),    C_ROW(SysDirClose),   C_ROW(SysDirCreate),
    C_ROW(SysDirCreate2),    C_ROW(SysDirDelete),  C_ROW(SysDirRename),  C_ROW(SysDirGetCurrent),
    C_ROW(SysDirSetCurrent), C_ROW(SysDirOpen_),   C_ROW(SysDirRead_),   C_ROW(SysDirClose_),
    C_ROW(SysDirCreate_),    C_ROW(SysDirDelete_), C_ROW(SysDirRename_), {},
};

constinit ComponentFrame g_frame(CMPID_SysDir, kIecFunctions, kFunctions);

RTS_RESULT SysDirExportFunctions()
{
    return g_frame.Export();
}

RTS_RESULT SysDirHookFunction(RTS_UI32 hook, RTS_UINTPTR /*param1*/, RTS_UINTPTR /*param2*/)
{
    if (hook == CH_EXIT_BASE)
        g_listings->RemoveAll();
    return ERR_OK;
}

} // namespace

RTS_RESULT SysDir__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysDirExportFunctions, .hook = SysDirHookFunction});
}
