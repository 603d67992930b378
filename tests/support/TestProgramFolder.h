#pragma once

// Every test program runs in a folder of its own: made for the process as it
// starts, before any static constructor of the program's libraries reads the
// environment, under the temporary folder the process was given, and removed
// when the process exits. Its temporary folder (TMPDIR), user folder
// (XDG_DATA_HOME), home (HOME, which settings and caches follow) and runtime
// folder (XDG_RUNTIME_DIR) lie there, so that nothing one test program writes
// is seen by another running at the same time, however either was started;
// the programs a test starts inherit them. A test may still point a variable
// elsewhere itself.

#include <filesystem>

// The folder made for this process; it lies directly in the temporary folder
// the process was given ($TMPDIR, or /tmp).
const std::filesystem::path& TestProgramFolder();
