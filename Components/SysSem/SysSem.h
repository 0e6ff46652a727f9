// SysSem: the re-entrant in-process lock, behind a handle.
#pragma once

#include "quorvin/Component.h"

using SysSemHandle = RTS_HANDLE;

extern "C" QUORVIN_API RTS_RESULT SysSem__Entry(ComponentInitStruct* init);

SysSemHandle SysSemCreate(RTS_RESULT* result);
RTS_RESULT SysSemDelete(SysSemHandle sem);
RTS_RESULT SysSemEnter(SysSemHandle sem);

/// Releases one level of the lock; ERR_FAILED when the calling thread does not hold it.
RTS_RESULT SysSemLeave(SysSemHandle sem);

/// Enters without waiting; ERR_FAILED when another thread holds the lock.
RTS_RESULT SysSemTry(SysSemHandle sem);

/// Holds a semaphore for a scope. With an invalid handle it holds nothing.
class [[nodiscard]] SysSemGuard
{
public:
    explicit SysSemGuard(SysSemHandle sem) : m_sem(sem) { SysSemEnter(m_sem); }
    SysSemGuard(const SysSemGuard&) = delete;
    SysSemGuard& operator=(const SysSemGuard&) = delete;
    ~SysSemGuard() { SysSemLeave(m_sem); }

private:
    SysSemHandle m_sem;
};
