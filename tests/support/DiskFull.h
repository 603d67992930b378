#pragma once

// A disk that fills up, without a small file system of its own: while this
// lives, no file of the process grows past the given size, and a write that
// would is cut short or fails (EFBIG, "File too large") as on a full disk.
// The limit's signal, which would end the process, is ignored meanwhile,
// or given its default action, as a shell's file-size limit leaves it (for
// a program started meanwhile, which inherits both; the test itself must
// then write nothing that passes the limit). Belongs to the whole process:
// set it only where no other thread writes.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

class DiskFull {
public:
    enum class Signal { Ignored, Default };

    explicit DiskFull(rlim_t maxFileSize, Signal signal = Signal::Ignored) {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        m_previousHandler = std::signal(SIGXFSZ, signal == Signal::Ignored ? SIG_IGN : SIG_DFL);
        const rlimit full{maxFileSize, m_previous.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    ~DiskFull() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};
