// Timing of the benchmark programs: the median of a few runs of a step, in
// seconds of the calling thread's processor time, so that other work on a
// busy machine counts as little as it can.
#ifndef BENCH_TIMER_H
#define BENCH_TIMER_H

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

// The runs of each figure: QX_BENCH_RUNS, or the given default.
inline int Bench_Runs(int fallback)
{
    const char *runs = std::getenv("QX_BENCH_RUNS");
    int count = runs ? std::atoi(runs) : fallback;
    return count > 0 ? count : fallback;
}

// Processor seconds of the calling thread.
inline double Bench_Seconds(void)
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The middle one of some times (the upper of the two middle ones).
inline double Bench_MedianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median time of runs calls of step; setup runs untimed before each.
template <typename Setup, typename Step>
double Bench_Median(int runs, Setup setup, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        setup();
        double start = Bench_Seconds();
        step();
        times.push_back(Bench_Seconds() - start);
    }
    return Bench_MedianOf(times);
}

// Standard output sent to /dev/null while the engine prints, and back.
struct BenchQuiet {
    BenchQuiet()
    {
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~BenchQuiet()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

#endif
