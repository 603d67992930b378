#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The thin layer between the program and the operating system: process
// set-up, the hardware report, processor count, memory counters, the
// floating-point environment and handing files and URLs to the desktop.
namespace OS {

void SetDPIAware();
void DisableWindowGhosting();

// Logical processors this process may run on (at least 1).
int GetNumCores();
// Processor, page and memory facts, ending with the operating-system line.
std::string GetHardwareInfo();
std::string GetSystemLanguage();
const char* GetIconFilename();

// Masks every floating-point exception.
void DisableFPE();

// Keeps freed heap memory in the process, up to the ceilings the C
// library's own adaptive thresholds would reach, instead of handing it back
// to the system as soon as it is free. Background fills release whole caches
// built in the workers' heaps; given back, the next fill faults every page in
// again, which on a virtual machine costs more than the generation itself.
// Call once at start-up, before the workers start.
void KeepFreedHeapMemory();

// Merges the small heap blocks freed so far with their free neighbours, on
// the main thread's heap. Per-size lists of freed blocks hand a large tree's
// blocks out again in the scattered order it was freed in, a cache miss
// each; merged, they are handed out in address order, and the next
// save's decode fills them much faster. Any thread; call it after freeing a
// large tree, off the main thread: it walks every listed block while it
// holds the heap.
void MergeFreedHeapBlocks();

struct ProcessMemory {
    uint64_t workingSetKB = 0;     // resident now
    uint64_t peakWorkingSetKB = 0; // highest resident so far
};
// Both 0 when the counters cannot be read.
ProcessMemory GetProcessMemory();

// Shows the user folder in the desktop's file browser.
void OpenUserFolder();

// Opens a folder, file or URL with the desktop's default program. The target
// is handed over as one argument, never through a shell. False when the
// opener cannot be started.
bool OpenWithDesktop(const std::string& target);

} // namespace OS

// The only conversions between the program's UTF-8 and the platform's wide
// strings. Invalid input never fails: each malformed sequence becomes U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::wstring Utf8ToWide(const char* text, size_t length);
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text, size_t length);
