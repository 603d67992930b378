#include "core/Log.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <thread>
#include <vector>

// Worker threads log while a listener (like the Lua console) collects the
// lines: delivery must be serialised so the listener needs no lock of its own.
TEST(LogConcurrency, ListenerDeliveryIsSerialised) {
    std::vector<std::string> lines;
    ScopedConnection connection{sigc::connection(Log::GetLog().listeners.connect(
        [&](Time::DateTime, Log::Severity, std::string_view message) { lines.emplace_back(message); }))};
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::Verbose("thread {} line {}", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(lines.size(), size_t(kThreads * kLines));
}
