#pragma once

// Follows a file that another process appends to, such as the program's log:
// each Read takes only what was added since the last one, so a test that
// looks every few milliseconds does not read (nor allocate) the whole file
// each time. A file replaced or cut short is read again from its start.

#include <string>
#include <sys/types.h>
#include <utility>

class GrowingFile {
public:
    explicit GrowingFile(std::string path) : m_path(std::move(path)) {}

    // The file's whole text as it is now; empty while there is no file.
    const std::string& Read();

private:
    std::string m_path;
    std::string m_text;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
