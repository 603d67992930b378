#include "core/RefCounted.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Counted : RefCounted {
    explicit Counted(std::atomic<int>* deaths) : deaths(deaths) {}
    ~Counted() override { deaths->fetch_add(1); }
    std::atomic<int>* deaths;
};
} // namespace

// Copies made and dropped on several threads at once: exactly one thread
// deletes the object, and only after the last copy is gone.
TEST(RefCountedConcurrent, CopiesOnManyThreadsDeleteOnce) {
    std::atomic<int> deaths{0};
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> threads;
        {
            RefCountedPtr<Counted> shared(new Counted(&deaths));
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([copy = shared] {
                    for (int i = 0; i < 1000; ++i) {
                        RefCountedPtr<Counted> local = copy;
                        local.Reset();
                    }
                });
            }
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(deaths.load(), round + 1);
    }
}
