#include "core/StringName.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <string>
#include <thread>
#include <vector>

// Names made on one thread and released on others: the counts are atomic,
// and the owning thread's sweep removes the entries afterwards.
TEST(StringNameConcurrent, NamesReleasedOnOtherThreadsAreSweptByTheOwner) {
    auto& table = StringName::GetInternTable();
    table.Sweep(true);
    const uint32_t before = table.Count();
    std::vector<StringName> names;
    for (int i = 0; i < 64; ++i)
        names.emplace_back("shared across threads " + std::to_string(i));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copies = names] {
            for (int round = 0; round < 200; ++round) {
                std::vector<StringName> more(copies.begin(), copies.end());
                more.clear();
            }
        });
    }
    names.clear();
    for (auto& t : threads)
        t.join();
    table.Sweep(true);
    table.Sweep(true);
    EXPECT_EQ(table.Count(), before);
}

// A name outliving the thread whose table made it stays readable and is
// freed by its last release.
TEST(StringNameConcurrent, NamesOutliveTheirThread) {
    StringName kept;
    std::thread([&] { kept = StringName("made on a short-lived thread"); }).join();
    StringName copy = kept;
    EXPECT_STREQ(copy.c_str(), "made on a short-lived thread");
    EXPECT_EQ(copy.GetSharedCount(), 2);
}
