#pragma once

#include "../support/MarkGeometry.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

// A piece of a test module (among the game's modules) that checks, from
// what the world view's markers drew, that a player can pair every name
// with its ring and read what it counts: the table `markCheck`, with the
// plane geometry it takes. What it checks and how to call it is said in its
// Lua file. Put after the HUD text probe.
inline const std::string HudMarkCheckModule =
    std::string(MarkGeometryLua) + ProgramRun::ReadFile(CORVANE_TEST_DIR "/main/data/hudmarkcheck.lua");

// On leaving a failed test, prints the log's lines that tell what the HUD
// drew where it was judged (the marks of a frame, the containers, the
// arrows) and the faults the module found: the run's report keeps only the
// log's last lines.
class JudgedMarksOnFailure {
public:
    explicit JudgedMarksOnFailure(const ProgramRun& run) : m_run(run) {}
    ~JudgedMarksOnFailure() {
        if (!::testing::Test::HasFailure())
            return;
        std::istringstream log(m_run.UserFile("output.txt"));
        std::cerr << "The marks judged:\n";
        for (std::string line; std::getline(log, line);)
            for (const char* start : {"Marks: ", "Container ", "Arrow ", TestFailureLine})
                if (line.find(start) != std::string::npos)
                    std::cerr << line << "\n";
    }
    JudgedMarksOnFailure(const JudgedMarksOnFailure&) = delete;
    JudgedMarksOnFailure& operator=(const JudgedMarksOnFailure&) = delete;

private:
    const ProgramRun& m_run;
};
