#pragma once

// Faults of the file system for tests: a full disk, folders without write access, pipes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fixtures {

// Makes the permission bits count for this thread even when the tests run as root, by dropping
// the capabilities that bypass them while the guard lives (threads started meanwhile inherit
// that). Without root it changes nothing.
class WithoutFileCapabilities {
public:
    WithoutFileCapabilities() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2];
        memcpy(dropped, saved_, sizeof saved_);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~WithoutFileCapabilities() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileCapabilities(const WithoutFileCapabilities&) = delete;
    WithoutFileCapabilities& operator=(const WithoutFileCapabilities&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A disk that fills up: no file of this process may grow beyond `bytes` while the guard lives.
// Writes past the limit fail with EFBIG, as they would with ENOSPC on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // else the process is killed instead
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

inline bool MakePipe(const QString& path) {
    return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

inline bool SetWritable(const QString& path, bool writable) {
    return chmod(QFile::encodeName(path).constData(), writable ? 0755 : 0555) == 0;
}

// A file opened and locked (flock) as another program would hold it, until Release() or the
// guard goes.
class HeldByAnother {
public:
    explicit HeldByAnother(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) Release();
    }
    ~HeldByAnother() { Release(); }
    HeldByAnother(const HeldByAnother&) = delete;
    HeldByAnother& operator=(const HeldByAnother&) = delete;

    bool Held() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }  // to write as that program
    void Release() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace fixtures
