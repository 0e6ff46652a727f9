#include <optional>
#include <span>

#include <windows.h>

#include <wtsapi32.h>

#include "Components/SysShm/Mapping.h"
#include "support/Format.h"
#include "support/NamedObjectWin32.h"
#include "support/NeverDestroyed.h"
#include "support/Scope.h"
#include "support/SystemLibraryWin32.h"

namespace shm
{
namespace
{

constexpr size_t kPageSize = 4096;
constexpr DWORD kSessionListVersion = 1;

HANDLE OpenByName(const std::string& name)
{
    return OpenFileMappingA(FILE_MAP_WRITE, TRUE, name.c_str());
}

class SessionSearch
{
public:
    HANDLE Open(const std::string& name) const
    {
        WTS_SESSION_INFOA* sessions = nullptr;
        DWORD count = 0;
        if (m_enumerate == nullptr || m_free == nullptr ||
            !m_enumerate(WTS_CURRENT_SERVER_HANDLE, 0, kSessionListVersion, &sessions, &count))
            return nullptr;
        const ScopeExit release([&] { m_free(sessions); });

        for (const WTS_SESSION_INFOA& session : std::span(sessions, count))
        {
            if (HANDLE section = OpenByName(Format(R"(Session\%lu\%s)", session.SessionId, name.c_str())))
                return section;
        }
        return nullptr;
    }

private:
    SystemLibrary m_library{"Wtsapi32.dll"};
    decltype(&WTSEnumerateSessionsA) m_enumerate =
        m_library.Find<decltype(WTSEnumerateSessionsA)>("WTSEnumerateSessionsA");
    decltype(&WTSFreeMemory) m_free = m_library.Find<decltype(WTSFreeMemory)>("WTSFreeMemory");
};

NeverDestroyed<std::optional<SessionSearch>> g_sessionSearch;

bool GrowWorkingSet(size_t size)
{
    SIZE_T minimum = 0;
    SIZE_T maximum = 0;
    const size_t pages = size / kPageSize;
    return GetProcessWorkingSetSize(GetCurrentProcess(), &minimum, &maximum) &&
           SetProcessWorkingSetSize(GetCurrentProcess(), minimum + (pages + 2) * kPageSize,
                                    maximum + (pages + 3) * kPageSize);
}

class SectionView final : public Mapping
{
public:
    ~SectionView() override
    {
        if (m_lockedSize > 0)
            VirtualUnlock(m_view, m_lockedSize);
        if (m_view != nullptr)
            UnmapViewOfFile(m_view);
        if (m_section != nullptr)
            CloseHandle(m_section);
    }

    /// Takes over the section, which may be null.
    bool Map(HANDLE section, bool created)
    {
        m_section = section;
        m_created = created;
        m_view = section != nullptr ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
        return m_view != nullptr;
    }

    void* Data() const override { return m_view; }
    bool Created() const override { return m_created; }

    size_t Size() const override
    {
        MEMORY_BASIC_INFORMATION region{};
        VirtualQuery(m_view, &region, sizeof(region));
        return region.State == MEM_COMMIT ? region.RegionSize : 0;
    }

    bool Lock(size_t size) override
    {
        m_lockedSize = size;
        if (VirtualLock(m_view, size))
            return true;
        const DWORD error = GetLastError();
        return (error == ERROR_NOT_ENOUGH_QUOTA || error == ERROR_WORKING_SET_QUOTA) && GrowWorkingSet(size) &&
               VirtualLock(m_view, size);
    }

private:
    HANDLE m_section = nullptr;
    void* m_view = nullptr;
    size_t m_lockedSize = 0;
    bool m_created = false;
};

} // namespace

std::unique_ptr<Mapping> Mapping::Open(const std::string& name)
{
    auto view = std::make_unique<SectionView>();
    HANDLE section = OpenByName(GlobalObjectName(name));
    if (section == nullptr)
        section = OpenByName(name);
    return view->Map(section, false) ? std::move(view) : nullptr;
}

std::unique_ptr<Mapping> Mapping::OpenInAnySession(const std::string& name)
{
    auto view = std::make_unique<SectionView>();
    return *g_sessionSearch && view->Map((*g_sessionSearch)->Open(name), false) ? std::move(view) : nullptr;
}

std::unique_ptr<Mapping> Mapping::Create(const std::string& name, size_t size)
{
    auto view = std::make_unique<SectionView>();
    AuthenticatedUsersAccess access(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, access.Attributes(), PAGE_READWRITE, 0, size, name.c_str());
    return view->Map(section, GetLastError() != ERROR_ALREADY_EXISTS) ? std::move(view) : nullptr;
}

void StartSessionSearch()
{
    g_sessionSearch->emplace();
}

void StopSessionSearch()
{
    g_sessionSearch->reset();
}

} // namespace shm
