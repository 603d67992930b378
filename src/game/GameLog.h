#pragma once

#include <string>

// Forwards lines to the scripts' comms log (Game.AddCommsLogLine of the
// core imports). Owned by the Game; main thread only.
class GameLog {
public:
    // A script error in the log function is reported as any script error.
    void Add(const std::string& message);
};
