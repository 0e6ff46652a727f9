// The few POSIX thread functions on which the C++ runtime inside the DLL builds exceptions and local statics.
//
// The compiler's own thread library never gives back its handles and its index of thread-local storage, so a host
// would be aborted at about its thousandth load of the DLL. These take its place, and leave nothing behind. The library
// itself uses support/Sync.h and SysTask; what needs more than is here, such as std::thread, fails to link.
#include <cerrno>
#include <pthread.h>
#include <windows.h>

#include "support/Sync.h"

namespace __gnu_cxx // NOLINT(bugprone-reserved-identifier)
{
/// Frees the reserve from which exceptions are thrown when memory has run out.
void __freeres() noexcept; // NOLINT(bugprone-reserved-identifier)
} // namespace __gnu_cxx

namespace
{

// The runtime's locks are held rarely, briefly and never twice by one thread, so each is just a word under one lock.
constinit Mutex g_mutex;
constinit Condition g_changed;
constexpr intptr_t kFree = 0; // as is every static initialiser
constexpr intptr_t kHeld = 1;
constexpr pthread_once_t kOnceRunning = 1;
constexpr pthread_once_t kOnceDone = 2;

/// The other threads have been killed, and one of them may have held a lock.
constinit bool g_processEnds = false;

// The runtime needs one key. Unlike thread-local storage, that of fibers calls a destructor.
constinit DWORD g_key = FLS_OUT_OF_INDEXES;
void (*g_destroyValue)(void*) = nullptr;

void WINAPI DestroyValue(void* value)
{
    if (value != nullptr && g_destroyValue != nullptr)
        g_destroyValue(value);
}

/// Changes words under the lock, and wakes those who wait for one.
template <typename Change>
int Apply(Change change)
{
    if (g_processEnds)
        return 0;
    std::unique_lock lock(g_mutex);
    change(lock);
    g_changed.NotifyAll();
    return 0;
}

int Acquire(intptr_t* word)
{
    return Apply([=](auto& lock) {
        g_changed.Wait(lock, [=] { return *word != kHeld; });
        *word = kHeld;
    });
}

int Release(intptr_t* word)
{
    return Apply([=](auto&) { *word = kFree; });
}

struct AtUnload
{
    ~AtUnload()
    {
        if (g_processEnds)
            return;
        if (g_key != FLS_OUT_OF_INDEXES)
            FlsFree(g_key); // destroys the values of all threads
        __gnu_cxx::__freeres();
    }
};

// Constructed first, to be destroyed last.
[[gnu::init_priority(101)]] const AtUnload g_atUnload;

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* processEnds)
{
    if (reason == DLL_PROCESS_DETACH)
        g_processEnds = processEnds != nullptr;
    return TRUE;
}

int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*)
{
    *mutex = kFree;
    return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*)
{
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    return Acquire(mutex);
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    return Release(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    return Acquire(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    return Acquire(lock);
}

int pthread_rwlock_unlock(pthread_rwlock_t* lock)
{
    return Release(lock);
}

// A condition counts its broadcasts.
int pthread_cond_broadcast(pthread_cond_t* condition)
{
    return Apply([=](auto&) { ++*condition; });
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    Apply([=](auto& lock) {
        *mutex = kFree;
        g_changed.NotifyAll();
        g_changed.Wait(lock, [=, before = *condition] { return *condition != before; });
    });
    return Acquire(mutex);
}

int pthread_once(pthread_once_t* once, void (*routine)())
{
    if (g_processEnds && *once != kOnceDone)
    {
        *once = kOnceDone;
        routine();
    }
    return Apply([=](auto& lock) {
        g_changed.Wait(lock, [=] { return *once != kOnceRunning; });
        if (*once == kOnceDone)
            return;
        *once = kOnceRunning;
        {
            const Unlocked unlocked(lock);
            routine();
        }
        *once = kOnceDone;
    });
}

int pthread_key_create(pthread_key_t* key, void (*destroyValue)(void*))
{
    if (g_key != FLS_OUT_OF_INDEXES)
        return EAGAIN;
    g_destroyValue = destroyValue;
    *key = g_key = FlsAlloc(DestroyValue);
    return g_key != FLS_OUT_OF_INDEXES ? 0 : EAGAIN;
}

int pthread_key_delete(pthread_key_t)
{
    return 0;
}

void* pthread_getspecific(pthread_key_t key)
{
    const DWORD lastError = GetLastError();
    void* value = FlsGetValue(key);
    SetLastError(lastError);
    return value;
}

int pthread_setspecific(pthread_key_t key, const void* value)
{
    return FlsSetValue(key, const_cast<void*>(value)) ? 0 : ENOMEM;
}
