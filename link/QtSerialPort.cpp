#include "QtSerialPort.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "PortName.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

constexpr int kWriteTimeoutMs = 1000;

#ifdef Q_OS_LINUX
// USB adapters hold received bytes for a few milliseconds before passing them on, which every
// answer would wait out; ask the driver to pass them on at once. Not every driver (nor a
// pseudo-terminal) knows the flag, and that is no error.
void AskForLowLatency(int fd) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}
#endif

}  // namespace

QString QtSerialPort::DevicePath(const QString& appDir, const QString& name) {
    const QString path = SerialDevicePath(appDir, name);
#ifdef Q_OS_UNIX
    // Links (ports/COMn, /dev/serial/by-id/...) resolved, so that every name of one device
    // shares one lock.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty()) return real;
#endif
    return path;
}

QtSerialPort::OpenError QtSerialPort::ClassifyOpenFailure(const QString& device) const {
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0) return OpenError::kMissing;
    if (!S_ISCHR(info.st_mode)) return OpenError::kNotSerial;
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0) return OpenError::kPermission;
    // Qt reports a held lock as a permission error too; with access granted it is someone else.
    if (port_.error() == QSerialPort::PermissionError) return OpenError::kBusy;
    // A character device that is no terminal (ENOTTY) turns down the terminal calls.
    if (port_.error() == QSerialPort::UnsupportedOperationError) return OpenError::kNotSerial;
    return OpenError::kOther;
#else
    switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError: return OpenError::kMissing;
    case QSerialPort::PermissionError: return OpenError::kBusy;
    default: return OpenError::kOther;
    }
#endif
}

bool QtSerialPort::OpenFailed(OpenError error, const QString& detail) {
    if (port_.isOpen()) port_.close();
    openError_ = error;
    openDetail_ = detail;
    return false;
}

bool QtSerialPort::Open(const QString& name, int baud) {
    if (port_.isOpen()) Close();
    openError_ = OpenError::kNone;
    openDetail_.clear();
    const QString device = DevicePath(appDir_, name);
    port_.setPortName(device);
    // Qt restores the saved settings at close and opens the device exclusively (a lock file
    // named after the real device, whatever link led there, and TIOCEXCL on Unix; no sharing on
    // Windows).
    if (!port_.open(QIODevice::ReadWrite)) return OpenFailed(ClassifyOpenFailure(device), port_.errorString());
#ifdef Q_OS_UNIX
    // TIOCEXCL does not stop root, nor a program that keeps its lock files elsewhere: a lock on
    // the device itself does, held until the descriptor closes (also when the process dies).
    if (flock(port_.handle(), LOCK_EX | LOCK_NB) != 0)
        return OpenFailed(OpenError::kBusy, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    const bool configured = port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) &&
                            port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) return OpenFailed(OpenError::kSetupFailed, port_.errorString());
    port_.setReadBufferSize(kQueueBytes);
#ifdef Q_OS_LINUX
    AskForLowLatency(port_.handle());
#endif
    // Modem lines are held inactive where the device has them; a pseudo-terminal has none.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    return true;
}

bool QtSerialPort::SetBaud(int baud) {
    return port_.isOpen() && port_.setBaudRate(baud);
}

int QtSerialPort::Write(const uint8_t* data, int size) {
    if (!port_.isOpen()) return -1;
#ifdef Q_OS_UNIX
    // Straight to the device: every write waits until it is handed over anyway, so Qt's write
    // queue would only add a copy and a poll to each of the many small frames of a download.
    const int fd = port_.handle();
    int done = 0;
    QDeadlineTimer deadline(kWriteTimeoutMs);
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return done > 0 ? done : -1;
        pollfd out{fd, POLLOUT, 0};
        if (deadline.hasExpired() || poll(&out, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            break;
    }
    return done;
#else
    const qint64 queued = port_.write(reinterpret_cast<const char*>(data), size);
    if (queued < 0) return -1;
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(kWriteTimeoutMs)) break;
    }
    return static_cast<int>(queued - port_.bytesToWrite());
#endif
}

int QtSerialPort::Read(uint8_t* data, int size) {
    if (!port_.isOpen()) return -1;
#ifdef Q_OS_UNIX
    // Straight from the device as well, into a buffer of our own: the receiver asks for one byte
    // at a time. Bytes Qt's own notifier took in while events were served come after ours,
    // since ours are read only when Qt holds none.
    int count = TakeBuffered(data, size);
    if (count < size && port_.bytesAvailable() > 0)
        count += static_cast<int>(port_.read(reinterpret_cast<char*>(data + count), size - count));
    QDeadlineTimer tick(kReadTickMs);
    const int fd = port_.handle();
    while (count < size) {
        pollfd in{fd, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(tick.remainingTime())) <= 0) break;
        const ssize_t n = ::read(fd, inbox_.data(), inbox_.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        inboxAt_ = 0;
        inboxSize_ = static_cast<int>(n);
        count += TakeBuffered(data + count, size - count);
    }
    return count;
#else
    QDeadlineTimer tick(kReadTickMs);
    while (port_.bytesAvailable() < size && !tick.hasExpired()) {
        if (!port_.waitForReadyRead(static_cast<int>(tick.remainingTime()))) break;
    }
    return static_cast<int>(port_.read(reinterpret_cast<char*>(data), size));
#endif
}

int QtSerialPort::TakeBuffered(uint8_t* data, int size) {
    const int n = qMin(size, inboxSize_ - inboxAt_);
    std::memcpy(data, inbox_.data() + inboxAt_, static_cast<size_t>(n));
    inboxAt_ += n;
    return n;
}

void QtSerialPort::Close() {
    inboxAt_ = inboxSize_ = 0;
    port_.close();
}
