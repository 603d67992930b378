/*
 * Listens to the log and keeps each message as a pair of level and text, in the order logged.
 */
#pragma once

#include "core/Log.h"

#include <string>
#include <vector>

// Collects every message logged while it lives, with its level.
class LogLines {
public:
    struct Line {
        Log::Severity level;
        std::string text;
    };

    LogLines()
        : m_connection(Log::GetLog().listeners.connect(
              [this](Time::DateTime, Log::Severity level, std::string_view text) {
                  lines.push_back({level, std::string(text)});
              })) {}

    bool Contains(const std::string& part) const {
        for (const Line& line : lines)
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<Line> lines;

private:
    // Declared last and so destroyed first, which ends the listening before the lines it writes to
    // are gone.
    ScopedConnection m_connection;
};
