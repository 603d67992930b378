/*
 * Listens to the log and keeps the text of the more serious messages, so that a test can search
 * them with Contains.
 */
#pragma once

#include "core/Log.h"

#include <string>
#include <vector>

// Collects the messages logged at Warning or worse while it lives.
class LogCapture {
public:
    LogCapture()
        : m_connection(Log::GetLog().listeners.connect(
              [this](Time::DateTime, Log::Severity level, std::string_view message) {
                  // Smaller values are the more severe ones, so this drops whatever is milder than
                  // Warning.
                  if (level <= Log::Severity::Warning)
                      messages.emplace_back(message);
              })) {}

    bool Contains(std::string_view text) const {
        for (const std::string& message : messages)
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> messages;

private:
    ScopedConnection m_connection;
};
