// Resolution by name. No table of functions is kept: each component in turn offers its own to the running search.
#include <cstring>
#include <utility>

#include "Components/CM/Messages.h"
#include "Components/CM/Registry.h"
#include "support/Result.h"
#include "support/Sync.h"
#include "support/Text.h"

using namespace cm;

namespace
{

constexpr size_t kMaxNameLength = 63;

struct Search
{
    std::string_view name;
    bool iec;
    ApiFunctionEntry found;
};

/// Held throughout a component's turn, so that its offers reach no other thread's search.
RecursiveMutex g_searchMutex;
Search* g_search = nullptr;

/// The first row of the component's tables that has the name; its function is null when there is none.
ApiFunctionEntry Ask(const ComponentPtr& component, std::string_view name, bool iec)
{
    const std::lock_guard lock(g_searchMutex);
    const ComponentUse use(component);
    Search search{name, iec};
    Search* outer = std::exchange(g_search, &search);
    CallComponent(use->exportFunctions);
    g_search = outer;
    return search.found;
}

RTS_UI32 MajorOf(RTS_UI32 version)
{
    return version >> 24;
}

/// On either side, a signature or version of 0 suits any.
RTS_RESULT CheckExport(const ApiFunctionEntry& row, RTS_UI32 signature, RTS_UI32 version, bool iec)
{
    if (signature != 0 && row.signature != 0 && signature != row.signature)
        return ERR_SIGNATURE_MISMATCH;
    const bool anyVersion = version == 0 || row.version == 0 || (iec && MajorOf(version) == 0);
    return anyVersion || MajorOf(version) == MajorOf(row.version) ? ERR_OK : ERR_VERSION_MISMATCH;
}

} // namespace

RTS_RESULT CMRegisterAPI(const void* tableOrName, ApiFunction function, RTS_I32 bExternal, RTS_UI32 cmpIdOrSignature)
{
    if (tableOrName == nullptr)
        return ERR_NOT_INITIALIZED;
    if (function != nullptr)
        return CMRegisterAPI2(static_cast<const char*>(tableOrName), function, bExternal, cmpIdOrSignature, 0);

    for (const auto* row = static_cast<const ApiFunctionEntry*>(tableOrName); row->function != nullptr; ++row)
        CMRegisterAPI2(row->name, row->function, bExternal, row->signature, row->version);
    return ERR_OK;
}

RTS_RESULT CMRegisterAPI2(const char* name, ApiFunction function, RTS_I32 bExternal, RTS_UI32 signature,
                          RTS_UI32 version)
{
    const std::lock_guard lock(g_searchMutex);
    if (g_search == nullptr || g_search->found.function != nullptr || name == nullptr)
        return ERR_OK;

    const bool anyCase = bExternal == 1 && g_search->iec;
    if (anyCase ? EqualsIgnoringCase(name, g_search->name) : name == g_search->name)
        g_search->found = {function, name, signature, version};
    return ERR_OK;
}

RTS_RESULT CMGetAPI(const char* name, ApiFunction* function, RTS_UI32 signature)
{
    return CMGetAPI2(name, function, 0, signature, 0);
}

RTS_RESULT CMGetAPI2(const char* name, ApiFunction* function, RTS_UI32 options, RTS_UI32 signature, RTS_UI32 version)
{
    return CMGetAPI3(name, function, options, &signature, &version);
}

RTS_RESULT CMGetAPI3(const char* name, ApiFunction* function, RTS_UI32 options, RTS_UI32* signature, RTS_UI32* version)
{
    if (name == nullptr || function == nullptr)
        return ERR_PARAMETER;
    if (strnlen(name, kMaxNameLength + 1) > kMaxNameLength)
        return ERR_BUFFER_SIZE;

    const bool iec = (options & CM_IMPORT_IEC) != 0;
    const RTS_UI32 wantedSignature = signature != nullptr ? *signature : 0;
    const RTS_UI32 wantedVersion = version != nullptr ? *version : 0;
    RTS_RESULT result = ERR_FAILED;
    for (ComponentPtr component = NextComponent(nullptr); component; component = NextComponent(component))
    {
        const ApiFunctionEntry row = Ask(component, name, iec);
        if (row.function == nullptr)
            continue;

        result = CheckExport(row, wantedSignature, wantedVersion, iec);
        if (result == ERR_OK)
        {
            *function = row.function;
            return ERR_OK;
        }
        if (result == ERR_SIGNATURE_MISMATCH)
            SetOptional(signature, row.signature);
        else
            SetOptional(version, row.version);
    }

    *function = nullptr;
    if ((options & CM_IMPORT_OPTIONAL) != 0)
        return ERR_OK;
    LogError(ERR_FAILED, kMessageUnresolved, "Failed to resolve <name>%s</name>", name);
    return result;
}
