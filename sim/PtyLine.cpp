/*
 * Opens a pseudo-terminal in raw mode and publishes its slave device as a symbolic link under the
 * port name. Open sets link_ only once everything has succeeded, and Close relies on that to
 * remove no link but its own. Both descriptors are -1 while closed, which lets Close run
 * repeatedly, from Open as well as from the destructor.
 */
#include "PtyLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "LineRate.h"

namespace {

constexpr int kDeviceNameSize = 256;

speed_t SpeedConstant(int baud) {
    switch (baud) {
    case 230400: return B230400;
    default: return B115200;  // custom rates need termios2; the program sets its own anyway
    }
}

bool IsPtyLink(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() && info.symLinkTarget().startsWith(QStringLiteral("/dev/pts/"));
}

}  // namespace

bool PtyLine::Open(const QString& folder, const QString& portName, int baud) {
    Close();
    error_ = Text();
    char name[kDeviceNameSize] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error_ = TextOf("Simulator", "cannot open a pseudo-terminal: %1").Arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    device_ = QString::fromLocal8Bit(name);
    // A serial line neither echoes nor edits lines; the program's own settings come later.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    cfsetspeed(&raw, SpeedConstant(baud));
    tcsetattr(slave_, TCSANOW, &raw);
    // Reads and writes on the master must not block the serving loop; a full buffer shows up as
    // EAGAIN instead.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    const QString ports = QDir(folder).absoluteFilePath(QStringLiteral("ports"));
    const QString link = ports + QLatin1Char('/') + portName;
    if (!QDir().mkpath(ports)) {
        error_ = TextOf("Simulator", "cannot create %1").Arg(ports);
    } else if (QFileInfo(link).isSymLink() || QFileInfo::exists(link)) {
        if (!IsPtyLink(link)) error_ = TextOf("Simulator", "%1 exists and is not ours").Arg(link);
        else if (!QFile::remove(link)) error_ = TextOf("Simulator", "cannot replace %1").Arg(link);
    }
    if (error_.IsEmpty() && !QFile::link(device_, link))
        error_ = TextOf("Simulator", "cannot link %1").Arg(link);
    if (!error_.IsEmpty()) {
        // error_ outlives Close, so the caller can still read the reason.
        Close();
        return false;
    }
    link_ = link;
    return true;
}

void PtyLine::Close() {
    // Another simulator may have taken over the name meanwhile; its link points at a different
    // device and is left alone.
    if (!link_.isEmpty() && QFileInfo(link_).symLinkTarget() == device_) QFile::remove(link_);
    link_.clear();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
}

int PtyLine::LineRate() const {
    return master_ >= 0 ? PtyLineRate(master_) : 0;
}
