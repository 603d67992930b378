#pragma once

#include <cstddef>

// The size the log file may reach: a line that would take it further is
// counted, not written, which the file and standard error say once. A fatal
// error's line is still written, after the count, which is also written when
// the file is closed. Standard error is not bounded.
namespace Log {

inline constexpr size_t kDefaultFileLimit = 16 * 1024 * 1024;

// Any thread; answers the previous limit. For tests, which need not write
// megabytes to reach it.
size_t SetFileLimit(size_t bytes);

} // namespace Log
