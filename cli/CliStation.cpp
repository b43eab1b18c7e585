// station: programs every module that is plugged into the watched ports, one worker per port,
// verifies it, records it in the log, and waits for it to be taken away before the next.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cmath>
#include <glob.h>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <unistd.h>

#include "AudioImage.h"
#include "Baud.h"
#include "CliDownload.h"
#include "CliUi.h"
#include "Gbk.h"
#include "QtSerialPort.h"
#include "SlotList.h"
#include "Station.h"

namespace {

constexpr int kStationPollMs = 250;   // how often a module is probed
// A module is served as soon as its port appears; looking costs a stat or a glob.
constexpr int kPresencePollMs = 50;
constexpr int kStationGoneMs = 3000;  // a module that has not answered this long was taken away

std::vector<ListedFile> ListedFiles(const SlotList& slots) {
    std::vector<ListedFile> files;
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& slot = slots.Slot(number);
        if (slot.IsEmpty()) continue;
        const AudioImageCheck check = CheckAudioImage(slot.path);
        files.push_back({number, FromGbk(check.header.ImageName.left(check.header.NameLength)), slot.pages});
    }
    return files;
}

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

// The node is the link's and the device's inode and the link's change time.
PortPresence PresenceOf(const QString& appDir, const QString& path) {
    struct stat link {}, target {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &link) != 0 || ::stat(encoded.constData(), &target) != 0) return {};
    const QString device = QtSerialPort::DevicePath(appDir, path);
    return {device, QStringLiteral("%1 %2 %3 %4")
                        .arg(device)
                        .arg(link.st_ino)
                        .arg(target.st_ino)
                        .arg(static_cast<qint64>(link.st_ctim.tv_sec) * 1000000000LL + link.st_ctim.tv_nsec)};
}

// The rate a module on `path` answers the probe at: `baud`, or with 0 the first of its rates
// that answers; 0 when none does.
int ProbeModule(StationHost& host, const QString& path, int baud) {
    const std::unique_ptr<SerialPort> port = host.NewPort();
    Uart uart(*port);
    const std::vector<int> rates =
        baud != 0 ? std::vector<int>{baud} : std::vector<int>(kModuleBaudRates.begin(), kModuleBaudRates.end());
    const BaudDetection found = DetectModuleBaud(uart, path, rates);
    return found.outcome == BaudDetection::kFound ? rates[static_cast<size_t>(found.index)] : 0;
}

// The machine's own ports and time.
class MachineHost : public StationHost {
public:
    explicit MachineHost(QString appDir) : appDir_(std::move(appDir)) {}
    QStringList PortNames(const QString& pattern) override { return ExpandPortPattern(appDir_, pattern); }
    QString OpenPath(const QString& name) override { return PortOpenPath(appDir_, name); }
    PortPresence Presence(const QString& path) override { return PresenceOf(appDir_, path); }
    std::unique_ptr<SerialPort> NewPort() override { return std::make_unique<QtSerialPort>(appDir_); }
    QString OpenErrorText(const SerialPort& port, const QString& path) override {
        return PortOpenErrorText(static_cast<const QtSerialPort&>(port), appDir_, path);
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

QString IsoNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Which worker serves which device, so that two names of one adapter (a by-id link and its
// ttyUSB) never write one module twice.
class DeviceClaims {
public:
    bool Claim(const QString& device, const QString& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = owners_.begin(); it != owners_.end(); ++it)
            if (it->second == name && it->first != device) {
                owners_.erase(it);
                break;
            }
        const auto [it, added] = owners_.emplace(device, name);
        return added || it->second == name;
    }
    void Release(const QString& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = owners_.begin(); it != owners_.end(); ++it)
            if (it->second == name) {
                owners_.erase(it);
                return;
            }
    }

private:
    std::mutex mutex_;
    std::map<QString, QString> owners_;  // device -> port name
};

// What every port's worker shares.
struct Station {
    StationHost& host;
    const StationSetup& setup;
    DeviceClaims claims;
    std::atomic<bool> logFailed{false};

    bool Stopping() const { return setup.context.stop->load() || logFailed.load(); }
};

// The files a module got: all, or for a failed download those before the one it stopped in.
std::vector<ListedFile> WrittenFiles(const std::vector<ListedFile>& files, const PortRun& run) {
    std::vector<ListedFile> written;
    for (const ListedFile& file : files)
        if (run.written || (run.aftermath.number != 0 && file.number < run.aftermath.number))
            written.push_back(file);
    return written;
}

// Programs and verifies the module on port `name` (opened as `path`) at `baud` (0: find it),
// then records and shows how that ended. Returns the module's rate (0 when not known).
int ServeModule(Station& station, const QString& name, const QString& path, int baud) {
    const StationSetup& setup = station.setup;
    ModuleRecord record;
    record.port = name;
    record.start = IsoNow();
    QElapsedTimer timer;
    timer.start();
    setup.board.Writing(name, 0);
    CliUi ui(false);
    ui.onProgress = [&](int position, int steps) {
        setup.board.Writing(name, static_cast<int>(position * 100LL / steps));
    };
    PortRun run;
    run.port = path;
    const std::unique_ptr<SerialPort> port = station.host.NewPort();
    DownloadTo(setup.context, setup.job, ui, run, *port, baud);
    if (run.outcome == CommandOutcome::kPortFailure) {
        const QString why = station.host.OpenErrorText(*port, path);
        if (!why.isEmpty()) run.messages << why;
    }
    record.end = IsoNow();
    record.seconds = std::round(timer.elapsed() / 10.0) / 100.0;
    record.passed = run.outcome == CommandOutcome::kSuccess;
    record.exitStatus = ExitStatusOf(run.outcome);
    record.files = WrittenFiles(setup.files, run);
    record.messages = run.messages;
    record.message = record.passed ? run.messages.value(0) : run.reason;
    // Recorded before it is shown: a PASS on the screen is a PASS in the log.
    if (setup.log && !setup.log->Append(record)) {
        station.logFailed.store(true);
        setup.board.Note(setup.log->Error());
    }
    setup.board.Finished(record);
    return run.baud;
}

// Returns when the port has gone (or leads to another node) or its module has not answered for
// kStationGoneMs.
void WaitUntilGone(Station& station, const QString& path, const PortPresence& served, int baud) {
    StationHost& host = station.host;
    qint64 answered = host.NowMs();
    while (!station.Stopping() && host.Presence(path) == served) {
        if (ProbeModule(host, path, baud) != 0)
            answered = host.NowMs();
        else if (host.NowMs() - answered >= kStationGoneMs)
            return;
        host.Sleep(kStationPollMs);
    }
}

// A port's worker. A port that appears while the station runs is a module on its own adapter:
// served at once. One that was there at the start, or stays after its module went, may be an
// empty adapter: served when a module answers the probe.
void ServePort(Station& station, const QString& name) {
    StationHost& host = station.host;
    const QString path = host.OpenPath(name);
    PortPresence last;  // what the look before found
    bool start = true;
    for (int pause = 0; !station.Stopping(); host.Sleep(pause)) {
        pause = kPresencePollMs;
        const PortPresence present = host.Presence(path);
        const bool appeared = !start && present != last;
        start = false;
        last = present;
        if (present.device.isEmpty()) {
            station.claims.Release(name);
            continue;
        }
        if (!station.claims.Claim(present.device, name)) continue;  // another name serves it
        int baud = station.setup.context.baud;  // 0: found by the download
        if (!appeared && (baud = ProbeModule(host, path, baud)) == 0) {
            pause = kStationPollMs;
            continue;
        }
        if (station.Stopping()) break;
        baud = ServeModule(station, name, path, baud);
        WaitUntilGone(station, path, present, baud != 0 ? baud : station.setup.context.baud);
        if (!station.Stopping()) station.setup.board.Waiting(name);
    }
    station.claims.Release(name);
}

StationBoard::Style BoardStyle(const CliContext& context) {
    if (context.json) return StationBoard::Style::kJson;
    return isatty(STDOUT_FILENO) == 1 ? StationBoard::Style::kTerminal : StationBoard::Style::kPlain;
}

}  // namespace

bool RunStationOn(StationHost& host, const StationSetup& setup) {
    Station station{host, setup, {}, {}};
    std::map<QString, std::unique_ptr<QThread>> workers;
    while (!station.Stopping()) {
        for (const QString& pattern : setup.patterns)
            for (const QString& name : host.PortNames(pattern)) {
                if (workers.count(name) != 0) continue;
                setup.board.AddPort(name);
                auto& worker = workers[name];
                worker.reset(QThread::create([&station, name] { ServePort(station, name); }));
                worker->start();
            }
        host.Sleep(kPresencePollMs);
    }
    setup.board.Stopping();
    for (auto& [name, worker] : workers) worker->wait();
    setup.board.Finish();
    return !station.logFailed.load();
}

Report RunStation(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    QStringList patterns;
    for (const QString& value : parser.values(QStringLiteral("port")))
        for (const QString& item : value.split(QLatin1Char(',')))
            if (!item.trimmed().isEmpty()) patterns << item.trimmed();
    if (patterns.isEmpty() || !parser.isSet(QStringLiteral("list"))) {
        report.usageError = QStringLiteral("station needs --list and at least one --port");
        return report;
    }
    SlotList slots;
    if (!LoadDownloadList(parser.value(QStringLiteral("list")), slots, report)) return report;
    StationLog log;
    if (parser.isSet(QStringLiteral("log")) && !log.Open(parser.value(QStringLiteral("log")))) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << log.Error();
        return report;
    }

    StationBoard board(BoardStyle(context), patterns);
    // Ctrl-C lets a module in progress finish: a half-written module helps nobody.
    const StationSetup setup{context, {slots, parser.isSet(QStringLiteral("rapid")), true, nullptr},
                             ListedFiles(slots), patterns, board,
                             parser.isSet(QStringLiteral("log")) ? &log : nullptr};
    MachineHost host(context.appDir);
    const bool recorded = RunStationOn(host, setup);

    const int passed = board.Passed();
    const int failed = board.Failed();
    report.lines << QStringLiteral("PASS %1  FAIL %2").arg(passed).arg(failed);
    report.data.insert(QStringLiteral("event"), QStringLiteral("end"));
    report.data.insert(QStringLiteral("passed"), passed);
    report.data.insert(QStringLiteral("failed"), failed);
    if (!recorded) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << log.Error();
    } else if (failed > 0) {
        report.outcome = CommandOutcome::kDeviceFailure;
    }
    return report;
}
