// Throughput of many small work items on the task graph, beside the same
// work run serially on one thread and beside oneTBB. Each way is measured
// twice: one task per item (our TaskSet of single-item tasks against
// oneTBB's task_group) and items split into ranges (our TaskSet of range
// tasks against oneTBB's parallel_for). Arguments: microseconds of work per
// item (0 measures the per-item overhead alone), then the number of workers
// (the main thread helps too, as does the calling thread in the oneTBB arena).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/TaskGraph.h"

namespace {

// A chain of dependent multiply-adds that the compiler cannot shorten.
uint64_t Spin(uint64_t iterations) {
    uint64_t x = iterations | 1;
    for (uint64_t i = 0; i < iterations; ++i)
        x = x * 6364136223846793005ull + 1442695040888963407ull;
    return x;
}

// Measured in this thread's processor time, so that time spent descheduled
// on a busy machine does not shrink the work.
double ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) * 1e-3;
}

uint64_t IterationsPerMicrosecond() {
    static const uint64_t perMicrosecond = [] {
        constexpr uint64_t kIterations = 50'000'000;
        const double start = ThreadMicroseconds();
        benchmark::DoNotOptimize(Spin(kIterations));
        return uint64_t(double(kIterations) / (ThreadMicroseconds() - start));
    }();
    return perMicrosecond;
}

void Work(uint64_t iterations) {
    if (iterations)
        benchmark::DoNotOptimize(Spin(iterations));
}

// Enough items that each round lasts a few milliseconds at least.
uint32_t TaskCount(int64_t microseconds) {
    return microseconds >= 100 ? 400 : microseconds >= 10 ? 2000 : 10000;
}

// Items [first, last] of the job, each of the same work.
class WorkTask : public Task {
public:
    WorkTask(uint64_t iterations, TaskRange range) : Task(range), m_iterations(iterations) {}
    void OnExecute(TaskRange range) override {
        for (uint32_t i = range.first; i <= range.last; ++i)
            Work(m_iterations);
    }

private:
    uint64_t m_iterations;
};

void Finish(benchmark::State& state, uint32_t tasks) {
    state.SetItemsProcessed(int64_t(state.iterations()) * tasks);
    // Seconds per item, printed with an SI prefix (n, u, m).
    state.counters["per_task"] = benchmark::Counter(
        double(state.iterations()) * tasks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs items [0, items) as one TaskSet of tasks of rangeSize items each.
void RunTaskSet(TaskGraph& graph, uint64_t iterations, uint32_t items, uint32_t rangeSize) {
    auto* set = new TaskSet;
    for (uint32_t first = 0; first < items; first += rangeSize)
        set->AddTask(new WorkTask(iterations, {first, std::min(first + rangeSize, items) - 1}));
    TaskSet* handle = graph.QueueTaskSet(set);
    graph.WaitForTaskSet(handle);
}

void BM_Serial(benchmark::State& state) {
    const uint64_t iterations = uint64_t(state.range(0)) * IterationsPerMicrosecond();
    const uint32_t tasks = TaskCount(state.range(0));
    for (auto _ : state)
        for (uint32_t i = 0; i < tasks; ++i)
            Work(iterations);
    Finish(state, tasks);
}

void BM_TaskGraph(benchmark::State& state) {
    const uint64_t iterations = uint64_t(state.range(0)) * IterationsPerMicrosecond();
    const uint32_t tasks = TaskCount(state.range(0));
    TaskGraph graph;
    graph.SetWorkerThreads(unsigned(state.range(1)));
    for (auto _ : state)
        RunTaskSet(graph, iterations, tasks, 1);
    Finish(state, tasks);
}

// The graph's own way of running many items: a few ranges per thread, so
// that one slow range leaves the others time to even out.
uint32_t RangeSize(uint32_t items, int64_t workers) {
    const uint32_t ranges = 4 * (uint32_t(workers) + 1);
    return std::max((items + ranges - 1) / ranges, 1u);
}

void BM_TaskGraphRanges(benchmark::State& state) {
    const uint64_t iterations = uint64_t(state.range(0)) * IterationsPerMicrosecond();
    const uint32_t items = TaskCount(state.range(0));
    TaskGraph graph;
    graph.SetWorkerThreads(unsigned(state.range(1)));
    for (auto _ : state)
        RunTaskSet(graph, iterations, items, RangeSize(items, state.range(1)));
    Finish(state, items);
}

void BM_OneTBBTaskGroup(benchmark::State& state) {
    const uint64_t iterations = uint64_t(state.range(0)) * IterationsPerMicrosecond();
    const uint32_t tasks = TaskCount(state.range(0));
    tbb::task_arena arena(int(state.range(1)) + 1);
    for (auto _ : state)
        arena.execute([&] {
            tbb::task_group group;
            for (uint32_t i = 0; i < tasks; ++i)
                group.run([iterations] { Work(iterations); });
            group.wait();
        });
    Finish(state, tasks);
}

// Ranges of at most rangeSize items, split down by oneTBB itself.
void RunParallelFor(benchmark::State& state, uint32_t rangeSize) {
    const uint64_t iterations = uint64_t(state.range(0)) * IterationsPerMicrosecond();
    const uint32_t items = TaskCount(state.range(0));
    tbb::task_arena arena(int(state.range(1)) + 1);
    for (auto _ : state)
        arena.execute([&] {
            tbb::parallel_for(
                tbb::blocked_range<uint32_t>(0, items, rangeSize),
                [&](const tbb::blocked_range<uint32_t>& range) {
                    for (uint32_t i = range.begin(); i != range.end(); ++i)
                        Work(iterations);
                },
                tbb::simple_partitioner());
        });
    Finish(state, items);
}

// Split all the way down to single items.
void BM_OneTBBParallelFor(benchmark::State& state) {
    RunParallelFor(state, 1);
}

// The same ranges as BM_TaskGraphRanges.
void BM_OneTBBParallelForRanges(benchmark::State& state) {
    RunParallelFor(state, RangeSize(TaskCount(state.range(0)), state.range(1)));
}

void WorkSizes(benchmark::internal::Benchmark* b) {
    for (int64_t microseconds : {0, 1, 10, 100})
        b->Args({microseconds});
}

void WorkSizesAndWorkers(benchmark::internal::Benchmark* b) {
    for (int64_t microseconds : {0, 1, 10, 100})
        for (int64_t workers : {1, 3, 7})
            b->Args({microseconds, workers});
}

} // namespace

BENCHMARK(BM_Serial)->Apply(WorkSizes)->ArgNames({"us"})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskGraph)
    ->Apply(WorkSizesAndWorkers)
    ->ArgNames({"us", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneTBBTaskGroup)
    ->Apply(WorkSizesAndWorkers)
    ->ArgNames({"us", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TaskGraphRanges)
    ->Apply(WorkSizesAndWorkers)
    ->ArgNames({"us", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneTBBParallelFor)
    ->Apply(WorkSizesAndWorkers)
    ->ArgNames({"us", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneTBBParallelForRanges)
    ->Apply(WorkSizesAndWorkers)
    ->ArgNames({"us", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
