#include "Components/SysEvent/SysEvent.h"
#include "Components/SysSemProcess/SysSemProcess.h"
#include "support/NamedObjectWin32.h"
#include "support/Scope.h"

SysSemProcessHandle SysSemProcessCreate(const char* name, RTS_RESULT* result)
{
    if (name == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    std::string globalName;
    if (!NoThrow([&] { globalName = GlobalObjectName(name); }))
        return NoHandle(result, ERR_NO_MEMORY);

    AuthenticatedUsersAccess access(MUTEX_ALL_ACCESS);
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(access.Attributes(), FALSE, globalName.c_str());
    if (mutex == nullptr)
        return NoHandle(result, ERR_FAILED);
    return WithResult(mutex, result, GetLastError() == ERROR_ALREADY_EXISTS ? ERR_DUPLICATE : ERR_OK);
}

RTS_RESULT SysSemProcessDelete(SysSemProcessHandle sem)
{
    return SysEventDelete(sem);
}

RTS_RESULT SysSemProcessEnter(SysSemProcessHandle sem, RTS_UI32 timeoutMs)
{
    return SysEventWait(sem, timeoutMs);
}

RTS_RESULT SysSemProcessLeave(SysSemProcessHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    ReleaseMutex(sem);
    return ERR_OK;
}
