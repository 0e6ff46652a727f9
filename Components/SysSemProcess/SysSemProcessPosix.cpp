#include <algorithm>
#include <cerrno>
#include <pthread.h>

#include "Components/SysEvent/WaitablePosix.h"
#include "Components/SysSemProcess/SysSemProcess.h"
#include "Components/SysTask/Thread.h"
#include "support/NamedMemoryPosix.h"
#include "support/NeverDestroyed.h"
#include "support/Result.h"
#include "support/Scope.h"

namespace
{

using systask::Thread;

/// An owner that dies wakes nobody.
constexpr uint32_t kOwnerPollMs = 20;

/// Waiters sleep on `releases` rather than in the mutex, whose timed wait follows the calendar clock.
struct SharedState
{
    pthread_mutex_t mutex;
    std::atomic<uint32_t> releases;
};

void InitializeState(void* data)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&static_cast<SharedState*>(data)->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

/// One for each name, however many handles this process has.
class Semaphore
{
public:
    Semaphore(std::string name, std::unique_ptr<NamedMemory> memory)
        : m_name(std::move(name)), m_memory(std::move(memory)), m_state(*static_cast<SharedState*>(m_memory->Data()))
    {
    }

    ~Semaphore()
    {
        if (m_owner == gettid())
            Release();
        else if (m_owner != kNobody)
            m_memory->KeepMapped(); // the owner's list of robust mutexes points into it
    }

    const std::string& Name() const { return m_name; }

    RTS_RESULT Enter(RTS_UI32 timeoutMs)
    {
        if (m_owner == gettid())
        {
            ++m_depth;
            return ERR_OK;
        }
        const Deadline deadline(timeoutMs);
        while (!Thread::CurrentIsTerminated())
        {
            const uint32_t releases = m_state.releases;
            if (const RTS_RESULT result = TryAcquire(); result != ERR_TIMEOUT || deadline.Passed())
                return result;
            waitable::WaitWhile(m_state.releases, releases, std::min(deadline.RemainingMs(), kOwnerPollMs));
        }
        return ERR_FAILED;
    }

    void Leave()
    {
        if (m_owner == gettid() && --m_depth == 0)
            Release();
    }

private:
    static constexpr pid_t kNobody = 0;

    RTS_RESULT TryAcquire()
    {
        int error = pthread_mutex_trylock(&m_state.mutex);
        if (error == EOWNERDEAD)
            error = pthread_mutex_consistent(&m_state.mutex);
        if (error != 0)
            return error == EBUSY ? ERR_TIMEOUT : ERR_FAILED;
        m_owner = gettid();
        m_depth = 1;
        return ERR_OK;
    }

    void Release()
    {
        m_owner = kNobody;
        pthread_mutex_unlock(&m_state.mutex);
        ++m_state.releases;
        waitable::WakeAll(m_state.releases);
    }

    std::string m_name;
    std::unique_ptr<NamedMemory> m_memory;
    SharedState& m_state;
    std::atomic<pid_t> m_owner = kNobody; // the kernel's id: that of a pthread is reused as soon as it has ended
    std::atomic<uint32_t> m_depth = 0;
};

Mutex g_createMutex;

waitable::HandleTable<Semaphore>& Semaphores()
{
    static NeverDestroyed<waitable::HandleTable<Semaphore>> semaphores;
    return *semaphores;
}

SysSemProcessHandle Create(const char* name, RTS_RESULT* result)
{
    const std::lock_guard lock(g_createMutex);
    if (auto open = Semaphores().FindIf([&](const Semaphore& sem) { return sem.Name() == name; }))
        return WithResult(Semaphores().Add(std::move(open)), result, ERR_DUPLICATE);

    auto memory = NamedMemory::OpenOrCreate("mutex", name, sizeof(SharedState), InitializeState);
    if (!memory || memory->Size() < sizeof(SharedState))
        return NoHandle(result, ERR_FAILED);
    const RTS_RESULT outcome = memory->Created() ? ERR_OK : ERR_DUPLICATE;
    return WithResult(Semaphores().Add(std::make_shared<Semaphore>(name, std::move(memory))), result, outcome);
}

} // namespace

SysSemProcessHandle SysSemProcessCreate(const char* name, RTS_RESULT* result)
{
    if (name == nullptr)
        return NoHandle(result, ERR_PARAMETER);
    SetOptional(result, ERR_NO_MEMORY);
    return NoThrow(RTS_INVALID_HANDLE, [&] { return Create(name, result); });
}

RTS_RESULT SysSemProcessDelete(SysSemProcessHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    Semaphores().Close(sem);
    return ERR_OK;
}

RTS_RESULT SysSemProcessEnter(SysSemProcessHandle sem, RTS_UI32 timeoutMs)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    RTS_RESULT result = ERR_FAILED;
    if (const auto found = Semaphores().Find(sem))
        result = found->Enter(timeoutMs);
    Thread::EndCurrentIfTerminated();
    return result;
}

RTS_RESULT SysSemProcessLeave(SysSemProcessHandle sem)
{
    if (!IsValidHandle(sem))
        return ERR_PARAMETER;
    if (const auto found = Semaphores().Find(sem))
        found->Leave();
    return ERR_OK;
}
