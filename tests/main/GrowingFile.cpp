/*
 * Keeps the text read so far and appends only the bytes past its length, so the text's size
 * doubles as the file offset.
 */
#include "GrowingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string& GrowingFile::Read() {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        // Emptied text makes the next successful open read from offset 0, even under the same
        // inode.
        m_text.clear();
        return m_text;
    }
    // With 23 bytes held, a file of 4 starts over.
    if (status.st_dev != m_device || status.st_ino != m_inode || status.st_size < off_t(m_text.size())) {
        m_text.clear();
        m_device = status.st_dev;
        m_inode = status.st_ino;
    }
    char chunk[1 << 16];
    ssize_t got = 0;
    // Ends at end of file or on an error, keeping what was read.
    while ((got = ::pread(fd, chunk, sizeof chunk, off_t(m_text.size()))) > 0)
        m_text.append(chunk, size_t(got));
    ::close(fd);
    return m_text;
}
