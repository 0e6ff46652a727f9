#include "Components/SysEvent/SysEvent.h"
#include "support/NamedObjectWin32.h"
#include "support/Scope.h"

SysEventHandle SysEventCreate(const char* name, RTS_RESULT* result)
{
    HANDLE event = nullptr;
    if (name == nullptr)
    {
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    else
    {
        AuthenticatedUsersAccess access(EVENT_ALL_ACCESS);
        if (!NoThrow([&] { event = CreateEventA(access.Attributes(), FALSE, FALSE, GlobalObjectName(name).c_str()); }))
            return NoHandle(result, ERR_NO_MEMORY);
    }
    return event != nullptr ? WithResult(event, result) : NoHandle(result, ERR_FAILED);
}

RTS_RESULT SysEventDelete(SysEventHandle event)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    CloseHandle(event);
    return ERR_OK;
}

RTS_RESULT SysEventSet(SysEventHandle event)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    return SetEvent(event) ? ERR_OK : ERR_FAILED;
}

RTS_RESULT SysEventWait(SysEventHandle event, RTS_UI32 timeoutMs)
{
    if (!IsValidHandle(event))
        return ERR_PARAMETER;
    switch (WaitForSingleObject(event, timeoutMs))
    {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // process semaphores wait here too
        return ERR_OK;
    case WAIT_TIMEOUT:
        return ERR_TIMEOUT;
    default:
        return ERR_FAILED;
    }
}
