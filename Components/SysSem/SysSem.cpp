#include "Components/SysSem/SysSem.h"

#include <new>

#include "Components/CM/ComponentFrame.h"
#include "support/Result.h"
#include "support/Sync.h"

namespace
{

RecursiveMutex& MutexOf(SysSemHandle sem)
{
    return *static_cast<RecursiveMutex*>(sem);
}

} // namespace

SysSemHandle SysSemCreate(RTS_RESULT* result)
{
    SysSemHandle sem = new (std::nothrow) RecursiveMutex;
    return sem != nullptr ? WithResult(sem, result) : NoHandle(result, ERR_NO_MEMORY);
}

RTS_RESULT SysSemDelete(SysSemHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    delete &MutexOf(sem);
    return ERR_OK;
}

RTS_RESULT SysSemEnter(SysSemHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    MutexOf(sem).lock();
    return ERR_OK;
}

RTS_RESULT SysSemLeave(SysSemHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    if (!MutexOf(sem).HeldByThisThread())
        return ERR_FAILED;
    MutexOf(sem).unlock();
    return ERR_OK;
}

RTS_RESULT SysSemTry(SysSemHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    return MutexOf(sem).try_lock() ? ERR_OK : ERR_FAILED;
}

namespace
{

const ApiFunctionEntry kIecFunctions[] = {
    IecRow<&SysSemCreate>("syssemcreate", kVersion3550), IecRow<&SysSemDelete>("syssemdelete", kVersion3550),
    IecRow<&SysSemTry>("syssemtry", kVersion3550),       IecRow<&SysSemEnter>("syssementer", kVersion3550),
    IecRow<&SysSemLeave>("syssemleave", kVersion3550),   {},
};

const ApiFunctionEntry kFunctions[] = {
    C_ROW(SysSemCreate), C_ROW(SysSemDelete), C_ROW(SysSemEnter), C_ROW(SysSemLeave), C_ROW(SysSemTry), {},
};

constinit ComponentFrame g_frame(CMPID_SysSem, kIecFunctions, kFunctions);

RTS_RESULT SysSemExportFunctions()
{
    return g_frame.Export();
}

} // namespace

RTS_RESULT SysSem__Entry(ComponentInitStruct* init)
{
    return g_frame.Enter(init, {.exportFunctions = SysSemExportFunctions});
}
