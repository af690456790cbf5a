// Threads, mutexes and semaphores: exit codes, priorities, mutual exclusion,
// a producer and a consumer, and null handles.
#include "core/sys_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The exit code is read through the pointer, so the int behind it must stay alive and unchanged
// until the thread has been awaited.
int ReturnParm(void *parm)
{
    return *(int *)parm;
}

TEST(Threads, AreAwaitedWithTheirExitCodes)
{
    std::vector<int> codes = {0, 1, 7, -3, 123456};
    std::vector<ThreadHandle> threads;
    // Taken by reference, so each thread gets the address of its own vector element. A copy in the
    // loop variable would go out of scope while the thread may still be about to read it.
    for (int &code : codes) {
        threads.push_back(Sys_StartThread(ReturnParm, &code, 0));
        ASSERT_NE(threads.back(), nullptr);
    }
    // The waits begin only after every thread has been started, so each handle has to lead back to
    // its own code whatever order the threads finish in.
    for (size_t i = 0; i < threads.size(); i++)
        EXPECT_EQ(Sys_AwaitThread(threads[i]), codes[i]);
}

int NiceOfThisThread(void *)
{
    // getpriority may return -1 as a genuine nice value, so only errno tells an error apart, and
    // it has to be cleared first. The -1000 lies outside the nice range of -20 to 19.
    errno = 0;
    // On Linux a thread id passed here selects that one thread, not the whole process.
    int nice = getpriority(PRIO_PROCESS, (id_t)gettid());
    return errno ? -1000 : nice;
}

TEST(Threads, PriorityIndexOutsideTheTableOrZeroLeavesItUnchanged)
{
    int ownNice = NiceOfThisThread(nullptr);
    ASSERT_NE(ownNice, -1000);
    for (int index : {0, 4, 5, -4, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Sys_AwaitThread(Sys_StartThread(NiceOfThisThread, nullptr, index)), ownNice);
    }
}

TEST(Threads, BelowNormalIndexesLowerThePriority)
{
    int ownNice = NiceOfThisThread(nullptr);
    // 19 is the weakest nice value, so from there no strictly larger one could be observed.
    if (ownNice >= 19)
        GTEST_SKIP() << "already at the lowest priority";
    for (int index : {-3, -2, -1}) {
        SCOPED_TRACE(index);
        // A larger nice value means a lower priority, hence the greater-than.
        EXPECT_GT(Sys_AwaitThread(Sys_StartThread(NiceOfThisThread, nullptr, index)), ownNice);
    }
}

TEST(Threads, RaisedPrioritiesAreBestEffort)
{
    // Without the right to raise it the thread still runs.
    static int code = 42;
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Sys_AwaitThread(Sys_StartThread(ReturnParm, &code, index)), 42);
    }
}

struct Counter {
    MutexHandle mutex;
    int value;
};

const int kIncrements = 20000;

int IncrementUnderMutex(void *parm)
{
    Counter *counter = (Counter *)parm;
    for (int i = 0; i < kIncrements; i++) {
        Sys_AcquireMutex(counter->mutex);
        int seen = counter->value;  // a read and a later write: lost without the lock
        counter->value = seen + 1;
        Sys_ReleaseMutex(counter->mutex);
    }
    return 0;
}

TEST(Mutexes, KeepIncrementsFromSeveralThreadsApart)
{
    Counter counter = {Sys_NewMutex("counter"), 0};
    ASSERT_NE(counter.mutex, nullptr);
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < 6; i++)
        threads.push_back(Sys_StartThread(IncrementUnderMutex, &counter, 0));
    // The total may be read and the mutex freed only once all six threads have ended. The sum is
    // then 6 * 20000 = 120000.
    for (ThreadHandle thread : threads)
        Sys_AwaitThread(thread);
    EXPECT_EQ(counter.value, 6 * kIncrements);
    Sys_FreeMutex(counter.mutex);
}

// The lock guards values, and items counts the pushes not yet taken: one signal for each push, one
// wait for each pop.
struct Queue {
    MutexHandle lock;
    SemaphoreHandle items;
    std::deque<int> values;
};

const int kItems = 5000;

int Produce(void *parm)
{
    Queue *queue = (Queue *)parm;
    for (int i = 1; i <= kItems; i++) {
        Sys_AcquireMutex(queue->lock);
        queue->values.push_back(i);
        Sys_ReleaseMutex(queue->lock);
        // Signalled after the push, so the count never runs ahead of the values and a woken
        // consumer finds its item.
        if (!Sys_SignalSemaphore(queue->items))
            return 1;
    }
    return 0;
}

int Consume(void *parm)
{
    Queue *queue = (Queue *)parm;
    int expected = 1;
    for (int i = 0; i < kItems; i++) {
        // The wait comes before the lock. Blocking on the semaphore with the lock held would keep
        // the producer from ever pushing.
        Sys_WaitSemaphore(queue->items);
        Sys_AcquireMutex(queue->lock);
        bool ok = !queue->values.empty() && queue->values.front() == expected;
        if (ok)
            queue->values.pop_front();
        Sys_ReleaseMutex(queue->lock);
        // Checked after the release, so a failing consumer does not leave the producer stuck on
        // the lock. The code returned is between 1 and 5000 and cannot be mistaken for the 0 of
        // success.
        if (!ok)
            return expected;  // the item was not there yet, or out of order
        expected++;
    }
    return 0;
}

TEST(Semaphores, HandItemsFromAProducerToAConsumerInOrder)
{
    Queue queue = {Sys_NewMutex(nullptr), Sys_NewSemaphore(0), {}};
    ASSERT_NE(queue.items, nullptr);
    // Started first, so the consumer may well have to block on a count of 0.
    ThreadHandle consumer = Sys_StartThread(Consume, &queue, 0);
    ThreadHandle producer = Sys_StartThread(Produce, &queue, 0);
    EXPECT_EQ(Sys_AwaitThread(producer), 0);
    EXPECT_EQ(Sys_AwaitThread(consumer), 0);
    EXPECT_TRUE(queue.values.empty());
    Sys_FreeSemaphore(queue.items);
    Sys_FreeMutex(queue.lock);
}

TEST(Semaphores, InitialCountLetsThatManyWaitsThrough)
{
    SemaphoreHandle semaphore = Sys_NewSemaphore(3);
    for (int i = 0; i < 3; i++)
        Sys_WaitSemaphore(semaphore);  // would block for good if the count were lost
    EXPECT_EQ(Sys_SignalSemaphore(semaphore), 1);  // nonzero when posted
    Sys_WaitSemaphore(semaphore);
    Sys_FreeSemaphore(semaphore);
}

TEST(NullHandles, ReturnAtOnce)
{
    Sys_AcquireMutex(nullptr);
    Sys_ReleaseMutex(nullptr);
    Sys_FreeMutex(nullptr);
    Sys_WaitSemaphore(nullptr);
    EXPECT_EQ(Sys_SignalSemaphore(nullptr), 0);
    Sys_FreeSemaphore(nullptr);
    EXPECT_EQ(Sys_AwaitThread(nullptr), 0);
}

}  // namespace
