// Threads, mutexes and counting semaphores: the engine's only locking
// primitives. A null mutex or semaphore makes every operation on it do nothing.
#ifndef SYS_THREAD_H
#define SYS_THREAD_H

#include <stdint.h>

typedef struct SysThread *ThreadHandle;
typedef struct SysMutex *MutexHandle;
typedef struct SysSemaphore *SemaphoreHandle;

// A thread's start function; its result is the thread's exit code.
typedef int (*ThreadFunc)(void *parm);

// Priority index: -3 idle, -2 lowest, -1 below normal, 0 unchanged,
// 1 above normal, 2 highest, 3 time critical; other values leave it unchanged.
// Null when the thread cannot be started.
ThreadHandle Sys_StartThread(ThreadFunc startFunc, void *parm, int priority);

// The threads started here whose start function has not returned yet. Read
// by the thread that starts them, 0 means that it is the only thread of the
// engine's own running (and stays so until it starts one).
int32_t Sys_ThreadsRunning(void);

// Waits until the thread has ended and returns its exit code (0 for a null
// handle). The handle is invalid afterwards.
int Sys_AwaitThread(ThreadHandle thread);

MutexHandle Sys_NewMutex(const char *name);  // the name is not used
void Sys_FreeMutex(MutexHandle mutex);
void Sys_AcquireMutex(MutexHandle mutex);
void Sys_ReleaseMutex(MutexHandle mutex);

SemaphoreHandle Sys_NewSemaphore(uint32_t initialCount);
void Sys_FreeSemaphore(SemaphoreHandle semaphore);
void Sys_WaitSemaphore(SemaphoreHandle semaphore);
// Nonzero when posted, as the callers test it; 0 on failure and for a null
// handle.
int Sys_SignalSemaphore(SemaphoreHandle semaphore);

#endif
