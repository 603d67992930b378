#include "GalaxyTestSetup.h"

#include "core/Job.h"
#include "core/TaskGraph.h"
#include "galaxy/BodyNameGenerator.h"
#include "galaxy/Sector.h"
#include "galaxy/StarSystem.h"

#include <gtest/gtest.h>

#include "../support/WaitableJobQueue.h"
#include "../support/Watchdog.h"
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
using SectorCache = Galaxy::SectorCache;
using Slave = SectorCache::Slave;

// Real worker threads behind the queue the cache fills run on; the test body
// plays the main thread and takes the finished jobs over.
class GalaxyObjectCacheTest : public testing::Test {
protected:
    void SetUp() override { Start(4); }
    void TearDown() override { Stop(); }

    void Start(unsigned workers) {
        m_graph = std::make_unique<TaskGraph>();
        m_graph->SetWorkerThreads(workers);
        m_queue = std::make_unique<WaitableJobQueue>(m_graph->GetJobQueue());
        GalaxyCacheJobs::SetQueue(m_queue.get());
        m_galaxy = TestGalaxy();
    }
    void Stop() {
        m_galaxy.Reset();
        GalaxyCacheJobs::SetQueue(nullptr);
        m_graph.reset();
        m_queue.reset();
    }

    // Main-thread job handling until `done` holds.
    template <typename Pred>
    void FinishJobsUntil(Pred done) {
        while (!done()) {
            m_graph->GetJobQueue()->FinishJobs();
            std::this_thread::yield();
        }
    }

    SectorCache& Cache() { return m_galaxy->GetSectorCache(); }

    static std::vector<SystemPath> Cube(int32_t radius) {
        std::vector<SystemPath> paths;
        for (int32_t x = -radius; x <= radius; x++)
            for (int32_t y = -radius; y <= radius; y++)
                for (int32_t z = -radius; z <= radius; z++)
                    paths.emplace_back(x + 20, y - 7, z);
        return paths;
    }

    std::unique_ptr<TaskGraph> m_graph;
    // Outlives the graph, whose shutdown gives up the jobs left.
    std::unique_ptr<WaitableJobQueue> m_queue;
    RefCountedPtr<Galaxy> m_galaxy;
};
} // namespace

TEST_F(GalaxyObjectCacheTest, HeldObjectsAreSharedAndCounted) {
    Cache().LogStatistics(true);
    const SystemPath path(31, -2, 4, 3);
    RefCountedPtr<Sector> first = Cache().GetOrGenerate(path);
    RefCountedPtr<Sector> second = Cache().GetOrGenerate(SystemPath(31, -2, 4));
    EXPECT_EQ(first, second);
    EXPECT_EQ(Cache().FindLive(path), first);
    EXPECT_EQ(Cache().GetMisses(), 1u);
    EXPECT_EQ(Cache().GetMasterHits(), 1u);
    EXPECT_EQ(first->GetCache(), &Cache());

    // Once every holder lets go, the master forgets it.
    first.Reset();
    second.Reset();
    EXPECT_FALSE(Cache().FindLive(path));
    RefCountedPtr<Sector> third = Cache().GetOrGenerate(path);
    EXPECT_EQ(Cache().GetMisses(), 2u);

    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    EXPECT_EQ(slave->GetOrGenerate(path), third); // a master hit
    EXPECT_EQ(slave->GetOrGenerate(path), third); // then a slave hit
    EXPECT_EQ(Cache().GetMasterHits(), 2u);
    EXPECT_EQ(Cache().GetSlaveHits(), 1u);
    EXPECT_EQ(slave->Find(SystemPath(31, -2, 4, 9)), third); // one entry per sector

    Cache().LogStatistics(false);
    EXPECT_EQ(Cache().GetMisses(), 2u);
    Cache().LogStatistics(true);
    EXPECT_EQ(Cache().GetMisses() + Cache().GetSlaveHits() + Cache().GetMasterHits(), 0u);
}

TEST_F(GalaxyObjectCacheTest, FillWithNothingToGenerateCallsBackAtOnce) {
    RefCountedPtr<Sector> held = Cache().GetOrGenerate(SystemPath(40, 1, 1));
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    int calls = 0;
    slave->QueueFill({}, [&] { calls++; });
    EXPECT_EQ(calls, 1);
    slave->QueueFill({SystemPath(40, 1, 1), SystemPath(40, 1, 1, 5)}, [&] { calls++; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(slave->Size(), 1u);
    EXPECT_EQ(slave->Find(SystemPath(40, 1, 1)), held);
}

TEST_F(GalaxyObjectCacheTest, BackgroundFillMatchesSynchronousGeneration) {
    const std::vector<SystemPath> paths = Cube(3); // 343 sectors: four jobs
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    int calls = 0;
    slave->QueueFill(paths, [&] { calls++; });
    FinishJobsUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(slave->Size(), paths.size());

    RefCountedPtr<GalaxyGenerator> generator = m_galaxy->GetGenerator();
    for (const SystemPath& path : paths) {
        RefCountedPtr<Sector> filled = slave->Find(path);
        ASSERT_TRUE(filled);
        EXPECT_EQ(Cache().FindLive(path), filled);
        EXPECT_EQ(filled->GetCache(), &Cache());
        RefCountedPtr<Sector> fresh = generator->BuildSector(m_galaxy, path, nullptr);
        ASSERT_EQ(filled->systems.size(), fresh->systems.size());
        for (size_t i = 0; i < fresh->systems.size(); i++) {
            EXPECT_EQ(filled->systems[i].name, fresh->systems[i].name);
            EXPECT_EQ(filled->systems[i].pos, fresh->systems[i].pos);
            EXPECT_EQ(filled->systems[i].seed, fresh->systems[i].seed);
        }
    }
}

TEST_F(GalaxyObjectCacheTest, TheCallbackRunsAfterTheLastJobOnly) {
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    std::vector<SystemPath> paths;
    for (int32_t i = 0; i < 250; i++)
        paths.emplace_back(100 + i, 3, 0);
    int calls = 0;
    size_t sizeAtCallback = 0;
    slave->QueueFill(paths, [&] {
        calls++;
        sizeAtCallback = slave->Size();
    });
    FinishJobsUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sizeAtCallback, 250u);

    // A multiple of 100 leaves an empty last job; the callback still runs once.
    std::vector<SystemPath> hundred;
    for (int32_t i = 0; i < 100; i++)
        hundred.emplace_back(-100 - i, 3, 0);
    calls = 0;
    slave->QueueFill(hundred, [&] { calls++; });
    FinishJobsUntil([&] { return calls > 0; });
    EXPECT_EQ(slave->Size(), 350u);
}

TEST_F(GalaxyObjectCacheTest, ASynchronousRequestWinsOverTheJobsDuplicate) {
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    const SystemPath path(-77, 12, 3);
    bool done = false;
    slave->QueueFill({path}, [&] { done = true; });
    RefCountedPtr<Sector> live = Cache().GetOrGenerate(path);
    FinishJobsUntil([&] { return done; });
    EXPECT_EQ(slave->Find(path), live);
    EXPECT_EQ(Cache().FindLive(path), live);
}

// A job's objects are made for the master: when the job is given up after
// its run, they die without touching the object a synchronous request made
// live for the same address meanwhile.
TEST_F(GalaxyObjectCacheTest, AGivenUpJobsObjectsLeaveTheLiveOnesAlone) {
    const SystemPath path(-61, 4, 9), other(-61, 4, 10);
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    slave->QueueFill({path, other}, nullptr);
    m_queue->WaitForRunJob();
    RefCountedPtr<Sector> held = Cache().GetOrGenerate(path);
    slave.Reset();
    m_queue->FinishRunJobs();
    EXPECT_EQ(Cache().FindLive(path), held);
    EXPECT_FALSE(Cache().FindLive(other));
}

TEST_F(GalaxyObjectCacheTest, DestroyingASlaveCancelsItsJobs) {
    std::vector<SystemPath> paths = Cube(3);
    bool called = false;
    {
        RefCountedPtr<Slave> slave = Cache().CreateSlave();
        slave->QueueFill(paths, [&] { called = true; });
    }
    // Shutting the workers down takes every remaining job out and deletes it.
    Stop();
    EXPECT_FALSE(called);
    RefCountedPtr<Galaxy> galaxy = TestGalaxy();
    for (const SystemPath& path : paths)
        EXPECT_FALSE(galaxy->GetSectorCache().FindLive(path));
    Start(4);
}

TEST_F(GalaxyObjectCacheTest, SameContentsForAnyNumberOfWorkers) {
    const std::vector<SystemPath> paths = Cube(2);
    auto fill = [&](unsigned workers) {
        Stop();
        Start(workers);
        RefCountedPtr<Slave> slave = Cache().CreateSlave();
        bool done = false;
        slave->QueueFill(paths, [&] { done = true; });
        FinishJobsUntil([&] { return done; });
        std::vector<std::string> names;
        for (auto it = slave->Begin(); it != slave->End(); ++it)
            for (const Sector::SystemRecord& record : it->second->systems)
                names.push_back(record.name + "@" + std::to_string(record.seed));
        return names;
    };
    const std::vector<std::string> one = fill(1);
    EXPECT_FALSE(one.empty());
    EXPECT_EQ(fill(4), one);
    EXPECT_EQ(fill(7), one);
}

TEST_F(GalaxyObjectCacheTest, SlavesOutliveClearing) {
    RefCountedPtr<Slave> slave = Cache().CreateSlave();
    slave->GetOrGenerate(SystemPath(60, 60, 0));
    RefCountedPtr<Sector> kept = Cache().GetOrGenerate(SystemPath(61, 60, 0));
    slave->GetOrGenerate(SystemPath(61, 60, 0));
    Cache().ClearSlaves();
    EXPECT_EQ(slave->Size(), 0u);
    EXPECT_FALSE(Cache().FindLive(SystemPath(60, 60, 0)));
    EXPECT_EQ(Cache().FindLive(SystemPath(61, 60, 0)), kept); // still held here
    for (auto it = slave->Begin(); it != slave->End();)
        it = slave->Erase(it);
}

// Star-system generation on workers looks sectors up in the live map and may
// drop the last reference there, while the main thread asks for the same
// sectors: a lookup never revives a sector whose destructor is under way.
TEST_F(GalaxyObjectCacheTest, WorkersLookUpSectorsWhileTheyDie) {
    const SystemPath paths[] = {SystemPath(9, 9, 9), SystemPath(9, 9, 10)};
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; w++)
        workers.emplace_back([&, w] {
            while (!stop) {
                const SystemPath& path = paths[w % 2];
                if (RefCountedPtr<Sector> sector = Cache().FindLive(path)) {
                    EXPECT_EQ(sector->sz, path.sectorZ);
                    found++;
                }
            }
        });
    for (int i = 0; i < 10000; i++) {
        RefCountedPtr<Sector> held = Cache().GetOrGenerate(paths[i % 2]);
        EXPECT_EQ(held->sz, paths[i % 2].sectorZ);
        if (i % 3 == 0) {
            EXPECT_EQ(Cache().GetOrGenerate(paths[i % 2]), held);
        }
    }
    stop = true;
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(Cache().FindLive(paths[0]));
    EXPECT_FALSE(Cache().FindLive(paths[1]));
}

// A fill given up while its job runs (the game ended) stops after the object
// under way: the rest would be dropped, and the program's end waits for its
// worker. The name generator holds the job in its first system until the
// slave is gone; the batch is of systems whose bodies it is asked to name.
TEST_F(GalaxyObjectCacheTest, AGivenUpFillStopsAfterTheObjectUnderWay) {
    const FoodEconomyTables economy;
    std::set<SystemPath> named;
    BodyNameGenerator::SetGenerator([&named](const SystemBody& body, Random&) {
        named.insert(body.GetPath().SystemOnly());
        return std::string("Named");
    });
    RefCountedPtr<GalaxyGenerator> generator = m_galaxy->GetGenerator();
    for (int x = 6; x <= 8; x++) {
        const RefCountedPtr<Sector> sector = Cache().GetOrGenerate(SystemPath(x, 0, 0));
        for (const Sector::SystemRecord& record : sector->systems)
            generator->BuildStarSystem(m_galaxy, record.GetPath(), nullptr);
    }
    const std::vector<SystemPath> inhabited(named.begin(), named.end());
    ASSERT_GT(inhabited.size(), 2u);
    ASSERT_LE(inhabited.size(), 100u); // one job

    named.clear();
    std::mutex lock;
    std::condition_variable changed;
    bool held = true;
    BodyNameGenerator::SetGenerator([&](const SystemBody& body, Random&) {
        std::unique_lock hold(lock);
        named.insert(body.GetPath().SystemOnly());
        changed.notify_all();
        changed.wait(hold, [&] { return !held; });
        return std::string("Named");
    });
    // The graph's own queue, which cancels the job itself.
    GalaxyCacheJobs::SetQueue(m_graph->GetJobQueue());
    RefCountedPtr<Galaxy::StarSystemCache::Slave> slave = m_galaxy->GetStarSystemCache().CreateSlave();
    slave->QueueFill(inhabited, nullptr);
    {
        std::unique_lock wait(lock);
        changed.wait(wait, [&] { return !named.empty(); });
    }
    slave.Reset();
    {
        std::lock_guard release(lock);
        held = false;
    }
    changed.notify_all();
    // As at the program's end: the workers stop once their jobs have.
    Stop();
    EXPECT_EQ(named.size(), 1u);
    BodyNameGenerator::SetGenerator(nullptr);
}
