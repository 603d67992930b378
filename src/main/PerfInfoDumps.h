#pragma once

// The performance window's two dumps of a star system: its text dump into the
// log file, and its system-editor JSON as a new file in the user folder.
// Main thread only.

#include <string>

class StarSystem;

namespace PerfInfoDumps {

// The first name not yet taken in the user folder among "<name>.json",
// "<name>-2.json", "<name>-3.json" ..., where <name> is the system's name made
// safe as a file name; empty when the first thousand are all taken.
std::string FreeJsonName(const std::string& systemName);

// Writes the system's text dump into the open log file; false when no log
// file is open or the write fails.
bool DumpToLog(const StarSystem& system);

// Writes the system's editor JSON (indented by tabs) under a free name,
// through a temporary file renamed into place, so no existing file is ever
// replaced or left half-written. The name written, or empty (and a warning)
// on failure.
std::string ExportEditorJson(const StarSystem& system);

} // namespace PerfInfoDumps
