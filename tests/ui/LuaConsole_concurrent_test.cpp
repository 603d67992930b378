#include "ui/LuaConsole.h"

#include <gtest/gtest.h>

#include "../support/Watchdog.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Worker threads log while the main thread reads the console's output, as
// it does when drawing; the output stays bounded and loses no recent line.
TEST(LuaConsoleConcurrent, LogLinesFromWorkersWhileDrawing) {
    LuaConsole console(nullptr, [] { return false; });
    constexpr int threads = 4;
    constexpr int linesEach = 1000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
        workers.emplace_back([t] {
            for (int i = 0; i < linesEach; i++)
                Log::Info("worker {} line {}\n", t, i);
        });
    size_t largest = 0;
    for (int reads = 0; reads < 200; reads++)
        largest = std::max(largest, console.GetOutput().size());
    for (std::thread& worker : workers)
        worker.join();
    const std::vector<std::string> output = console.GetOutput();
    EXPECT_LE(largest, LuaConsole::MAX_OUTPUT_LINES);
    EXPECT_EQ(output.size(), LuaConsole::MAX_OUTPUT_LINES);
    // Each worker's lines keep their order, and the newest line is some worker's last.
    std::vector<int> lastSeen(threads, -1);
    for (const std::string& line : output) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "worker %d line %d", &t, &i), 2) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, threads);
        EXPECT_GT(i, lastSeen[t]) << line;
        lastSeen[t] = i;
    }
    EXPECT_NE(output.back().find("line " + std::to_string(linesEach - 1)), std::string::npos);
}

} // namespace
