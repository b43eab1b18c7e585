// The station: programs every module that is plugged into the watched ports, one worker per
// port, verifies it, records it in the log, and waits for it to be taken away before the next.
#include "Station.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <utility>

#include "AudioImage.h"
#include "Baud.h"
#include "Gbk.h"
#include "SerialPort.h"
#include "SlotList.h"
#include "Uart.h"
#include "ExitStatus.h"
#include "RecordQueue.h"
#include "WorkerGroup.h"

namespace {

constexpr int kStationPollMs = 250;   // how often a module is probed
// A module is served as soon as its port appears; looking costs a stat or a glob.
constexpr int kPresencePollMs = 50;
// A module on a port that just appeared may still be starting: asked this many times, this far
// apart, before the first write.
constexpr int kStartProbes = 5;
constexpr int kStartProbeMs = 300;
// How often a module that is done is asked whether it is still there: taking it out takes a
// hand a third of a second at the least.
constexpr int kContactPollMs = 100;
// A module that answers again within this long after the one that passed lost contact, and
// holds the set, is that module back (a glitch of the contacts, a hand on it), left alone. The
// module keeps no digest of its content: after longer, one holding the set (an older cut with
// the same names and lengths) is taken for a new module and written.
constexpr qint64 kSameModuleGapMs = 5000;

// A module's port, open (and so locked against every other program, another station too) from
// its first probe until the module has gone. The commands open and close it as always; their
// closes keep it, and their opens only set the rate.
class HeldPort : public ForwardingSerialPort {
public:
    explicit HeldPort(std::unique_ptr<SerialPort> port) : ForwardingSerialPort(*port), port_(std::move(port)) {}
    ~HeldPort() override { Release(); }
    bool Open(const QString& name, int baud) override {
        return port_->IsOpen() ? port_->SetBaud(baud) : port_->Open(name, baud);
    }
    void Close() override {}

    void Release() {
        if (port_->IsOpen()) port_->Close();
    }
    const SerialPort& Port() const { return *port_; }

private:
    std::unique_ptr<SerialPort> port_;
};

// The rate a module on `path` answers the probe at: `baud`, or with 0 the first of its rates
// that answers; 0 when none does.
int ProbeModule(HeldPort& port, const QString& path, int baud) {
    Uart uart(port);
    const std::vector<int> rates =
        baud != 0 ? std::vector<int>{baud} : std::vector<int>(kModuleBaudRates.begin(), kModuleBaudRates.end());
    const BaudDetection found = DetectModuleBaud(uart, path, rates);
    return found.outcome == BaudDetection::kFound ? rates[static_cast<size_t>(found.index)] : 0;
}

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

// A module's progress as the percentage its port's line shows.
class ProgressScreen : public ModuleUi {
public:
    ProgressScreen(StationObserver& observer, const QString& port)
        : ModuleUi(false), observer_(observer), port_(port) {}
    void BeginLongOperation(int steps) override {
        steps_ = steps > 0 ? steps : 1;
        observer_.Writing(port_, 0);
    }
    void ShowProgress(int position) override {
        observer_.Writing(port_, static_cast<int>(position * 100LL / steps_));
    }

private:
    StationObserver& observer_;
    QString port_;
    int steps_ = 1;
};

// What every port's worker shares.
struct Station {
    StationHost& host;
    const StationSetup& setup;
    DeviceClaims claims;
    std::atomic<bool> logFailed{false};
    std::mutex tallyMutex;
    StationTally tally;
    std::atomic<bool> ending{false};  // the station is going away: its workers end
    RecordQueue records;  // last: its writer ends before the rest goes

    Station(StationHost& stationHost, const StationSetup& stationSetup)
        : host(stationHost),
          setup(stationSetup),
          records(stationSetup.log,
                  {stationHost, stationSetup.observer,
                   [this] { return setup.stop.StopRequested() || ending.load(); },
                   [this](const ModuleRecord& record) { Finished(record); }, logFailed}) {}

    bool Stopping() const {
        return setup.stop.StopRequested() || logFailed.load() || ending.load();
    }
    // Counts a finished module and shows it, one at a time so that the counts shown only grow.
    // A module found holding the set it passed with is counted once, when it passed.
    void Finished(const ModuleRecord& record) {
        std::lock_guard<std::mutex> lock(tallyMutex);
        if (!record.already) (!record.passed ? tally.failed : record.recorded ? tally.passed : tally.unrecorded)++;
        setup.observer.Finished(record, tally);
    }
};

// The files a module got: all but those the verification found otherwise, or for a failed
// download those before the one it stopped in.
std::vector<ListedFile> WrittenFiles(const std::vector<ListedFile>& files, const PortRun& run) {
    std::vector<ListedFile> written;
    for (const ListedFile& file : files) {
        const bool mismatched =
            std::find(run.mismatched.begin(), run.mismatched.end(), file.number) != run.mismatched.end();
        if ((run.written && !mismatched) || (run.aftermath.number != 0 && file.number < run.aftermath.number))
            written.push_back(file);
    }
    return written;
}

// What a module failed of, for plants to count: the failing step's own kind, else its outcome's.
const char* FailureKind(const PortRun& run) {
    if (const char* kind = run.reason.KindName()) return kind;
    switch (run.outcome) {
    case CommandOutcome::kPortFailure: return "port-open-failed";
    case CommandOutcome::kFileFailure: return "file-failure";
    default: return run.lost ? "no-answer" : "module-failure";
    }
}

// A record of the module on port `name`, begun now.
ModuleRecord NewRecord(Station& station, const QString& name, const QString& device) {
    const StationSetup& setup = station.setup;
    ModuleRecord record;
    record.port = name;
    record.station = setup.name;
    record.operatorName = setup.operatorName;
    record.set = setup.set;
    record.device = device;
    record.adapter = station.host.AdapterId(device);
    record.start = IsoNow();
    return record;
}

// The module that passed, back after a glitch and still holding the set: recorded as such, so
// that its line says it may be taken out, and not written.
void RecordAlready(Station& station, const QString& name, const QString& device) {
    ModuleRecord record = NewRecord(station, name, device);
    record.end = record.start;
    record.passed = true;
    record.already = true;
    record.kind = "already-programmed";
    record.files = station.setup.files;
    record.message = StationText::kAlready;
    record.messages = TextList{record.message};
    station.records.Record(std::move(record));
}

// How serving a module ended, for what the port's worker does next.
struct Served {
    int baud = 0;  // the module's rate (0 when not known)
    bool passed = false;
    bool lost = false;  // it failed because it stopped answering: contact is lost already
};

// Programs and verifies the module on port `name` (opened as `path`) at `baud` (0: find it),
// then records and shows how that ended; `unanswered`: it answered no probe before.
Served ServeModule(Station& station, HeldPort& port, const QString& name, const QString& path,
                   const QString& device, int baud, bool unanswered) {
    const StationSetup& setup = station.setup;
    ModuleRecord record = NewRecord(station, name, device);
    QElapsedTimer timer;
    timer.start();
    setup.observer.Writing(name, 0);
    ProgressScreen screen(setup.observer, name);
    PortRun run;
    run.port = path;
    ProgramModule(setup.job, run, port, baud, &screen);
    if (run.outcome == CommandOutcome::kPortFailure) {
        const Text why = station.host.OpenErrorText(port.Port(), path);
        if (!why.IsEmpty()) run.messages << why;
    }
    record.end = IsoNow();
    record.seconds = std::round(timer.elapsed() / 10.0) / 100.0;
    record.passed = run.outcome == CommandOutcome::kSuccess;
    record.exitStatus = ExitStatusOf(run.outcome);
    record.files = WrittenFiles(setup.files, run);
    record.mismatched = run.mismatched;
    record.extra = run.extra;
    record.extraChecked = run.extraChecked;
    record.messages = run.messages;
    record.message = record.passed ? run.messages.value(0) : run.reason;
    if (!record.passed) record.kind = FailureKind(run);
    // At a rate the operator fixed, a module that answered no probe while starting either
    // starts slowly (it answers now, at that rate) or may be at another rate.
    if (!record.passed && unanswered && setup.job.baud != 0 && run.outcome == CommandOutcome::kDeviceFailure)
        record.hint = ProbeModule(port, path, setup.job.baud) != 0 ? StationText::kBootsSlowly
                                                                   : StationText::SilentAtRate(setup.job.baud);
    const Served served{run.baud, record.passed, run.lost};
    // Recorded before it is shown: a PASS on the screen is a PASS in the log. Without its record
    // a module has not passed, and no further module is taken.
    station.records.Record(std::move(record));
    return served;
}

// The rate a module on a port that just appeared answers at, asked kStartProbes times over a
// second and a half; 0 when it never does.
int ProbeWhileStarting(Station& station, HeldPort& port, const QString& path, int baud) {
    for (int probe = 0; probe < kStartProbes && !station.Stopping(); ++probe) {
        if (probe > 0) station.host.Sleep(kStartProbeMs);
        if (const int found = ProbeModule(port, path, baud); found != 0) return found;
    }
    return 0;
}

// Returns when the port has gone (or leads to another node) or its module stopped answering,
// with the time it last answered. A module has no serial number to tell it from the next; one
// probe unanswered means contact is lost, and what answers next is looked at afresh.
qint64 WaitUntilGone(Station& station, HeldPort& port, const QString& path, const PortPresence& served,
                     int baud) {
    StationHost& host = station.host;
    qint64 answered = host.NowMs();
    while (!station.Stopping() && host.Presence(path) == served) {
        if (ProbeModule(port, path, baud) == 0) break;
        answered = host.NowMs();
        host.Sleep(kContactPollMs);
    }
    return answered;
}

// A port's worker. A port that appears while the station runs is a module on its own adapter:
// served at once, so that one that does not answer is a FAIL. One that was there at the start,
// or stays after its module went, may be an empty adapter: served when a module answers the
// probe. A port a pattern comes to name later (`foundLater`) appeared while the station ran.
void ServePort(Station& station, const QString& name, bool foundLater) {
    StationHost& host = station.host;
    const QString path = host.OpenPath(name);
    PortPresence last;  // what the look before found
    bool start = !foundLater;
    PortTrouble trouble;  // why the port cannot be used, as shown
    qint64 passedAnswered = -1;  // when the module that passed last answered; -1: none did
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
        HeldPort port(host.NewPort());
        // Another program has it, or it is no port for us: no module of ours to write or record.
        if (!port.Open(path, station.setup.job.baud != 0 ? station.setup.job.baud : kModuleBaudRates[0])) {
            const PortTrouble why = host.Trouble(port.Port(), path);
            if (!why.IsNone()) {
                if (why != trouble) station.setup.observer.Unusable(name, StationText::TroubleText(why));
                trouble = why;
                pause = kStationPollMs;
                continue;
            }
        }
        if (!trouble.IsNone()) station.setup.observer.Waiting(name);
        trouble = {};
        int baud = station.setup.job.baud;  // 0: found by the download
        bool answered = true;
        if (appeared) {
            // Served whether it answers or not (one that never does is a FAIL); asked first, a
            // few times, as a module may still be starting.
            const int found = ProbeWhileStarting(station, port, path, baud);
            answered = found != 0;
            if (answered) baud = found;
        } else if ((baud = ProbeModule(port, path, baud)) == 0) {
            pause = kStationPollMs;
            continue;
        }
        if (station.Stopping()) break;
        // Soon after a PASS, what answers may be that module back: nothing is sent to it that
        // could change it before its directory says whether it is.
        if (passedAnswered >= 0 && host.NowMs() - passedAnswered <= kSameModuleGapMs) {
            const SetHeld held = answered ? HoldsTheSet(station.setup.job, port, path, baud) : SetHeld::kNoAnswer;
            if (held == SetHeld::kNoAnswer) {
                pause = kStationPollMs;
                continue;
            }
            if (held == SetHeld::kYes) {
                RecordAlready(station, name, present.device);
                passedAnswered = WaitUntilGone(station, port, path, present, baud);
                port.Release();
                if (!station.Stopping()) station.setup.observer.Waiting(name);
                continue;
            }
        }
        passedAnswered = -1;
        const Served served = ServeModule(station, port, name, path, present.device, baud, !answered);
        // One that stopped answering is gone already: what answers next is served.
        if (!served.lost) {
            const qint64 lastAnswer = WaitUntilGone(station, port, path, present,
                                                    served.baud != 0 ? served.baud : station.setup.job.baud);
            if (served.passed) passedAnswered = lastAnswer;
        }
        port.Release();
        if (!station.Stopping()) station.setup.observer.Waiting(name);
    }
    station.claims.Release(name);
}

}  // namespace

namespace {

constexpr int kUnusableNamedAtMost = 5;  // beyond that, a pattern's count and its first names

// Names a pattern stands for that are no ports: each by name while they are few, else one line.
void SayUnusable(StationObserver& observer, const QString& pattern,
                 const std::vector<std::pair<QString, Text>>& names) {
    if (names.size() <= kUnusableNamedAtMost) {
        for (const auto& [name, why] : names) observer.Unusable(name, why);
        return;
    }
    // Always more than kUnusableNamedAtMost: no singular to word.
    observer.Note(TextOf("StationPorts", "%1: %2 names are not serial ports (%3, %4, …)")
                      .Arg(pattern)
                      .Arg(static_cast<int>(names.size()))
                      .Arg(names[0].first)
                      .Arg(names[1].first)
                      .Kind("not-a-serial-port"));
}

}  // namespace

Text RateHint(int baud) {
    return TextOf("StationRecord", "Hint: the module did not answer at %1 baud; --baud auto finds its rate")
        .Arg(baud)
        .Kind("wrong-rate");
}

Text StationText::TroubleText(const PortTrouble& trouble) {
    if (!trouble.text.IsEmpty()) {
        Text text = trouble.text;
        return text.KindName() ? text : text.Kind(trouble.kind);
    }
    if (!trouble.detail.isEmpty()) return Text(trouble.detail).Kind(trouble.kind);
    return TextOf("StationPorts", "the system gives no reason").Kind(trouble.kind);
}

StationResult RunStationOn(StationHost& host, const StationSetup& setup) {
    Station station(host, setup);
    std::set<QString> served;  // names with a worker
    WorkerGroup workers([&station] { station.ending.store(true); });
    std::set<QString> unusable;  // names said once, never served
    bool full = false;           // said that no more ports are served
    for (bool first = true; !station.Stopping(); first = false) {
        QStringList fresh;
        for (const QString& pattern : setup.patterns) {
            std::vector<std::pair<QString, Text>> noPorts;
            for (const QString& name : host.PortNames(pattern)) {
                if (served.count(name) != 0 || unusable.count(name) != 0 || fresh.contains(name)) continue;
                Text why;
                if (host.MayBePort(name, why)) {
                    // A name that leads nowhere yet (a link made when an adapter is plugged in)
                    // is looked at again next time: no worker, and not counted among the ports.
                    if (!host.Presence(host.OpenPath(name)).device.isEmpty()) fresh << name;
                } else {
                    unusable.insert(name);
                    noPorts.emplace_back(name, why);
                }
            }
            if (!noPorts.empty()) SayUnusable(setup.observer, pattern, noPorts);
        }
        const int room = kStationMaxPorts - static_cast<int>(served.size());
        if (fresh.size() > room) {
            const Text why = TextOf("StationPorts", "More than %1 ports to watch (%2): narrow --port")
                                 .Arg(kStationMaxPorts)
                                 .Arg(static_cast<int>(served.size()) + static_cast<int>(fresh.size()))
                                 .Kind("too-many-ports");
            if (first) return {{}, true, false, why};
            if (!full) setup.observer.Note(why);
            full = true;
            fresh = fresh.mid(0, room);
        }
        for (const QString& name : fresh) {
            setup.observer.PortFound(name);
            served.insert(name);
            workers.Start([&station, name, first] { ServePort(station, name, !first); });
        }
        host.Sleep(kPresencePollMs);
    }
    setup.observer.Stopping();
    workers.Join();  // the modules in progress finish
    return {station.tally, !station.logFailed.load(), true, {}};
}
