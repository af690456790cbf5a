// Threads, mutexes and semaphores over SDL. A new thread sets its own
// priority before it runs its start function, since SDL can only set the
// priority of the calling thread.
#include "core/sys_thread.h"

#include "qx_exports.h"

#include <SDL.h>

#include <atomic>

#define SYS_THREAD_STACK_SIZE 0x80000  // 512 KB

struct ThreadStart {
    ThreadFunc func;
    void *parm;
    int priority;
};

struct PriorityMapping {
    int change;  // 0 leaves the priority as it is
    SDL_ThreadPriority priority;
};

// Priority index -3..3. SDL has four levels: everything below normal is
// low, above normal and highest are high.
static const PriorityMapping sysPriorities[7] = {
    {1, SDL_THREAD_PRIORITY_LOW},            // -3 idle
    {1, SDL_THREAD_PRIORITY_LOW},            // -2 lowest
    {1, SDL_THREAD_PRIORITY_LOW},            // -1 below normal
    {0, SDL_THREAD_PRIORITY_NORMAL},         //  0 unchanged
    {1, SDL_THREAD_PRIORITY_HIGH},           //  1 above normal
    {1, SDL_THREAD_PRIORITY_HIGH},           //  2 highest
    {1, SDL_THREAD_PRIORITY_TIME_CRITICAL},  //  3 time critical
};

static void Sys_ApplyPriority(int index)
{
    if (index < -3 || index > 3 || !sysPriorities[index + 3].change)
        return;
    // Best effort: a priority the system refuses is not an error.
    SDL_SetThreadPriority(sysPriorities[index + 3].priority);
}

// Threads started and not yet at the end of their start function.
static std::atomic<int32_t> sysRunningThreads;

static int Sys_ThreadEntry(void *data)
{
    ThreadStart start = *(ThreadStart *)data;
    delete (ThreadStart *)data;
    Sys_ApplyPriority(start.priority);
    int exitCode = start.func(start.parm);
    sysRunningThreads.fetch_sub(1, std::memory_order_release);
    return exitCode;
}

int32_t Sys_ThreadsRunning(void)
{
    return sysRunningThreads.load(std::memory_order_acquire);
}

ThreadHandle Sys_StartThread(ThreadFunc startFunc, void *parm, int priority)
{
    ThreadStart *start = new ThreadStart{startFunc, parm, priority};
    sysRunningThreads.fetch_add(1, std::memory_order_acq_rel);
    SDL_Thread *thread =
        SDL_CreateThreadWithStackSize(Sys_ThreadEntry, "qx-thread", SYS_THREAD_STACK_SIZE, start);
    if (!thread) {
        sysRunningThreads.fetch_sub(1, std::memory_order_release);
        delete start;
        Con_Printf("Sys_StartThread: Failed to start new thread (%s).\n", SDL_GetError());
        return nullptr;
    }
    return (ThreadHandle)thread;
}

int Sys_AwaitThread(ThreadHandle thread)
{
    if (!thread)
        return 0;
    int exitCode = 0;
    SDL_WaitThread((SDL_Thread *)thread, &exitCode);
    return exitCode;
}

MutexHandle Sys_NewMutex(const char *name)
{
    return (MutexHandle)SDL_CreateMutex();
}

void Sys_FreeMutex(MutexHandle mutex)
{
    if (mutex)
        SDL_DestroyMutex((SDL_mutex *)mutex);
}

void Sys_AcquireMutex(MutexHandle mutex)
{
    if (mutex)
        SDL_LockMutex((SDL_mutex *)mutex);
}

void Sys_ReleaseMutex(MutexHandle mutex)
{
    if (mutex)
        SDL_UnlockMutex((SDL_mutex *)mutex);
}

SemaphoreHandle Sys_NewSemaphore(uint32_t initialCount)
{
    return (SemaphoreHandle)SDL_CreateSemaphore(initialCount);
}

void Sys_FreeSemaphore(SemaphoreHandle semaphore)
{
    if (semaphore)
        SDL_DestroySemaphore((SDL_sem *)semaphore);
}

void Sys_WaitSemaphore(SemaphoreHandle semaphore)
{
    if (semaphore)
        SDL_SemWait((SDL_sem *)semaphore);
}

int Sys_SignalSemaphore(SemaphoreHandle semaphore)
{
    if (!semaphore)
        return 0;
    return SDL_SemPost((SDL_sem *)semaphore) == 0;  // SDL gives 0 on success
}
