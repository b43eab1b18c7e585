// station: the station of station/ on the machine's own ports, drawn on the terminal.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <glob.h>
#include <iterator>
#include <pthread.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

#include "CliDownload.h"
#include "CliUi.h"
#include "ListSnapshot.h"
#include "Placeholder.h"
#include "QtSerialPort.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "Station.h"
#include "StationBoard.h"
#include "Language.h"
#include "WorkerGroup.h"

namespace {

bool IsGlob(const QString& pattern) {
    return pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?')) ||
           pattern.contains(QLatin1Char('['));
}

// ports/COMn in the current folder is the port COMn, as the other commands name it.
QString PortNameOf(const QString& appDir, const QString& path) {
    static const QRegularExpression comPort(QStringLiteral("^(?:ports/)?(COM[0-9]+)$"));
    const QString relative = path.startsWith(appDir) ? path.mid(appDir.size()) : path;
    const QRegularExpressionMatch match = comPort.match(relative);
    if (match.hasMatch()) return match.captured(1);
    return QDir::isRelativePath(path) ? appDir + path : path;
}

// The ports a pattern stands for now: a device path glob, COMn, or a glob of ports/COM*.
QStringList ExpandPortPattern(const QString& appDir, QString pattern) {
    if (!IsGlob(pattern)) return {PortNameOf(appDir, pattern)};
    if (pattern.startsWith(QLatin1String("COM"))) pattern.prepend(QStringLiteral("ports/"));
    if (QDir::isRelativePath(pattern)) pattern.prepend(appDir);
    QStringList names;
    glob_t found{};
    if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            names << PortNameOf(appDir, QFile::decodeName(found.gl_pathv[i]));
    ::globfree(&found);
    return names;
}

// What a worker opens for a port: COMn is its link ports/COMn, without the fallback to
// /dev/ttyS(n-1) that other commands have, which would make a missing link look like a port
// that is there, and a link removed between two opens lead to another device.
QString PortOpenPath(const QString& appDir, const QString& name) {
    static const QRegularExpression comPort(QStringLiteral("^COM[0-9]+$"));
    return comPort.match(name).hasMatch() ? appDir + QStringLiteral("ports/") + name : name;
}

// The node is the device itself: its path, number and inode (a device node made again when an
// adapter is plugged in is another), and where the link points. Times are no part of it: a
// touch or a chmod, or a link made again to the same device, is the same module.
PortPresence PresenceOf(const QString& appDir, const QString& path) {
    struct stat target {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::stat(encoded.constData(), &target) != 0) return {};
    const QString device = QtSerialPort::DevicePath(appDir, path);
    return {device, QStringLiteral("%1 %2 %3 %4")
                        .arg(device)
                        .arg(static_cast<quint64>(target.st_rdev))
                        .arg(target.st_ino)
                        .arg(QFile::symLinkTarget(path))};
}

// A name that is there and no character device (a regular file, a FIFO, a folder) or a link
// that leads round in a loop is no serial port; one that is not there may become one (a link
// made when a module is plugged in). Nothing is opened: the names may be thousands.
bool PortMayBeSerial(const QString& appDir, const QString& name, Text& why) {
    const QByteArray path = QFile::encodeName(PortOpenPath(appDir, name));
    struct stat link {}, target {};
    if (::lstat(path.constData(), &link) != 0) return true;
    if (::stat(path.constData(), &target) != 0) {
        if (errno != ELOOP) return true;
        why = TextOf("StationPorts", "%1: symbolic link loop").Arg(name).Kind("link-loop");
        return false;
    }
    if (S_ISCHR(target.st_mode)) return true;
    why = TextOf("StationPorts", "%1: not a serial device").Arg(name).Kind("not-a-serial-port");
    return false;
}

// The machine's own ports and time.
class MachineHost : public StationHost {
public:
    explicit MachineHost(QString appDir) : appDir_(std::move(appDir)) {}
    QStringList PortNames(const QString& pattern) override { return ExpandPortPattern(appDir_, pattern); }
    QString OpenPath(const QString& name) override { return PortOpenPath(appDir_, name); }
    PortPresence Presence(const QString& path) override { return PresenceOf(appDir_, path); }
    QString AdapterId(const QString& device) override {
        const QDir byId(QStringLiteral("/dev/serial/by-id"));
        for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (link.canonicalFilePath() == device) return link.fileName();
        return QString();
    }
    std::unique_ptr<SerialPort> NewPort() override { return std::make_unique<QtSerialPort>(appDir_); }
    Text OpenErrorText(const SerialPort& port, const QString& path) override {
        return PortOpenErrorText(static_cast<const QtSerialPort&>(port), appDir_, path);
    }
    PortTrouble Trouble(const SerialPort& port, const QString& path) override {
        const auto& serial = static_cast<const QtSerialPort&>(port);
        const char* kind = nullptr;
        switch (serial.LastOpenError()) {
        case QtSerialPort::OpenError::kBusy: kind = "port-busy"; break;
        case QtSerialPort::OpenError::kPermission: kind = "port-permission"; break;
        case QtSerialPort::OpenError::kNotSerial: kind = "not-a-serial-port"; break;
        case QtSerialPort::OpenError::kSetupFailed: kind = "port-setup-failed"; break;
        case QtSerialPort::OpenError::kOther: kind = "port-open-failed"; break;
        case QtSerialPort::OpenError::kNone:
        case QtSerialPort::OpenError::kMissing: return {};
        }
        return {kind, serial.LastOpenDetail(), OpenErrorText(port, path)};
    }
    bool MayBePort(const QString& name, Text& why) override {
        return PortMayBeSerial(appDir_, name, why);
    }
    void Sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
    qint64 NowMs() override { return clock_.elapsed(); }

private:
    QString appDir_;
    QElapsedTimer clock_ = StartedTimer();
    static QElapsedTimer StartedTimer() {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }
};

StationBoard::Style BoardStyle(const CliContext& context) {
    if (context.json) return StationBoard::Style::kJson;
    return isatty(STDOUT_FILENO) == 1 ? StationBoard::Style::kTerminal : StationBoard::Style::kPlain;
}

// The station's own answer to signals while it runs. Ctrl-C, a termination request or the terminal
// closing (SIGHUP) stop it taking modules; the modules in progress finish. A Ctrl-C or a
// termination request after that interrupts them before their next page, deletes the begun file
// and records them; a hang-up never does, however often it comes (a closing terminal may send
// it twice). A reader of the output that went away (SIGPIPE) stops the display, never the work,
// nor the ending: the closing counts go unread, and the status is the station's own.
const StopSource stationStop;
const StopSource stationQuit;

extern "C" void StationSignal(int signal) {
    if (!stationStop.RequestStop() && signal != SIGHUP) stationQuit.RequestStop();
}

// The terminal changed its size (SIGWINCH): taken by the watcher, which redraws the board.
std::atomic<bool> terminalResized{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

extern "C" void StationResized(int) { terminalResized.store(true); }

// SIGWINCH is held back from the threads started while the station runs, so that a resize
// interrupts no port's wait; the watcher alone takes it.
sigset_t ResizeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    return set;
}

class StationSignals {
public:
    StationSignals() {
        struct sigaction action {};
        action.sa_handler = StationSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &action, &saved_[i]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
        struct sigaction resized {};
        resized.sa_handler = StationResized;
        resized.sa_flags = SA_RESTART;
        sigemptyset(&resized.sa_mask);
        sigaction(SIGWINCH, &resized, &savedResize_);
        const sigset_t winch = ResizeSignal();
        pthread_sigmask(SIG_BLOCK, &winch, &savedMask_);
    }
    ~StationSignals() {
        for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &saved_[i], nullptr);
        sigaction(SIGWINCH, &savedResize_, nullptr);
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }

private:
    static constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved_[std::size(kStops)] {};
    struct sigaction savedResize_ {};
    sigset_t savedMask_{};
};

constexpr unsigned long kResizeCheckMs = 100;

// The workers draw only on their events and every port may be waiting, so a resize is noticed
// here, until `ended`.
void WatchTerminalSize(StationBoard& board, const std::atomic<bool>& ended) {
    const sigset_t winch = ResizeSignal();
    pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
    while (!ended.load()) {
        QThread::msleep(kResizeCheckMs);
        if (terminalResized.exchange(false)) board.Resized();
    }
}

// The station with the watcher of the terminal's size beside it, which ends with it.
StationResult RunWatched(StationHost& host, const StationSetup& setup, StationBoard& board, bool terminal) {
    std::atomic<bool> ended{false};
    WorkerGroup watcher([&ended] { ended.store(true); });
    if (terminal) watcher.Start([&board, &ended] { WatchTerminalSize(board, ended); });
    const StationResult result = RunStationOn(host, setup);
    ended.store(true);
    watcher.Join();
    return result;
}

// Modules leave the line with what they hold: a set with images spoken from text in place of
// recordings is refused, naming their numbers.
bool HoldsPlaceholders(const SlotList& slots, Report& report) {
    QJsonArray numbers;
    QStringList said;
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& slot = slots.Slot(number);
        if (slot.IsEmpty() || !IsPlaceholder(slot.path)) continue;
        numbers.append(number);
        said << QString::number(number);
    }
    if (numbers.isEmpty()) return false;
    report.outcome = CommandOutcome::kFileFailure;
    report.messages << TextOf("Station", "The set still holds placeholders spoken from text, not recordings: file "
                                         "numbers %1 (--allow-placeholders programs it as it is)")
                           .Arg(said.join(QStringLiteral(", ")))
                           .Kind("placeholder-in-set");
    report.data.insert(QStringLiteral("placeholders"), numbers);
    return true;
}

}  // namespace

Report RunStation(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    QStringList patterns;
    for (const QString& value : parser.values(QStringLiteral("port")))
        for (const QString& item : value.split(QLatin1Char(',')))
            if (!item.trimmed().isEmpty()) patterns << item.trimmed();
    if (patterns.isEmpty() || !parser.isSet(QStringLiteral("list"))) {
        report.RefuseUsage(Say(TextOf("StationUsage", "station needs --list and at least one --port")));
        return report;
    }
    SlotList slots;
    if (!LoadDownloadList(parser.value(QStringLiteral("list")), slots, report)) return report;
    // What every module gets is read now, and refused now when no module can hold it.
    ListSnapshot images;
    Text why;
    if (!images.Take(slots, why) || !FitsOneModule(images.Slots(), why)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << why;
        return report;
    }
    if (!parser.isSet(QStringLiteral("allow-placeholders")) && HoldsPlaceholders(slots, report)) return report;
    StationLog log;
    if (parser.isSet(QStringLiteral("log")) && !log.Open(parser.value(QStringLiteral("log")))) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << log.Error();
        return report;
    }

    const QString operatorName = parser.value(QStringLiteral("operator")).trimmed();
    const QString set = SetSha256(images.Files());
    // Ctrl-C lets a module in progress finish: a half-written module helps nobody. Taken before
    // the board's first line, which a reader gone already must not end.
    const StationSignals signals;
    StationBoard board(BoardStyle(context), patterns, images.Files(), set, operatorName);
    if (log.FoundCutLine()) board.Note(CutLineText(parser.value(QStringLiteral("log"))));
    if (context.stop.StopRequested()) stationStop.RequestStop();
    ModuleJob job{images.Slots()};
    job.rapid = parser.isSet(QStringLiteral("rapid"));
    job.verify = true;
    job.stop = stationQuit.Token();  // the second stop interrupts the modules in progress
    job.baud = context.baud;
    job.yes = context.yes;
    job.format = parser.isSet(QStringLiteral("format"));
    job.nameExtra = true;
    const StationSetup setup{job, stationStop.Token(), images.Files(), patterns, board,
                             parser.isSet(QStringLiteral("log")) ? &log : nullptr,
                             parser.isSet(QStringLiteral("station")) ? parser.value(QStringLiteral("station"))
                                                                     : QSysInfo::machineHostName(),
                             operatorName, set};
    MachineHost host(context.appDir);
    const StationResult result =
        RunWatched(host, setup, board, BoardStyle(context) == StationBoard::Style::kTerminal);
    board.Finish();
    if (!result.started) {
        report.outcome = CommandOutcome::kPortFailure;
        report.messages << result.refused;
        return report;
    }

    const int failed = result.tally.failed;
    report.lines << TallyText(result.tally);
    report.data.insert(QStringLiteral("event"), QStringLiteral("end"));
    report.data.insert(QStringLiteral("passed"), result.tally.passed);
    report.data.insert(QStringLiteral("failed"), failed);
    report.data.insert(QStringLiteral("unrecorded"), result.tally.unrecorded);
    if (!result.recorded) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << log.Error();
        // The station's end: some record is missing, whatever kept it out (the message says).
        report.data.insert(QStringLiteral("kind"), QStringLiteral("log-not-written"));
    } else if (failed > 0) {
        report.outcome = CommandOutcome::kDeviceFailure;
    }
    return report;
}
