#pragma once

#include <QString>
#include <QStringList>
#include <cstring>
#include <memory>
#include <vector>

#include "ProgramModule.h"
#include "StationLog.h"
#include "StopToken.h"

class SerialPort;
class SlotList;

// A port while it is there: the device it leads to (empty when it is not there) and which node
// it is. A link or device node made again when a module is plugged in is another node, even
// when the same path and device come back before a poll has seen them gone.
struct PortPresence {
    QString device;
    QString node;
    bool operator==(const PortPresence& other) const { return node == other.node; }
    bool operator!=(const PortPresence& other) const { return node != other.node; }
};

// Why a port cannot be used now (another program holds it, no permission, not a serial device),
// as a value: the station decides on its kind and detail, a front end shows its text.
struct PortTrouble {
    const char* kind = nullptr;  // none: the port can be used, or is not there
    QString detail;              // the system's own words; may be empty
    Text text;                   // what the operator reads; empty: the kind alone says it
    bool IsNone() const { return kind == nullptr; }
    bool operator==(const PortTrouble& other) const {
        return (kind == other.kind || (kind && other.kind && std::strcmp(kind, other.kind) == 0)) &&
               detail == other.detail;
    }
    bool operator!=(const PortTrouble& other) const { return !(*this == other); }
};

// What the station stands on: ports that come and go, serial ports to open them with, and
// time. orvelctl's is the machine's own; tests put simulated modules on a virtual clock.
class StationHost {
public:
    virtual ~StationHost() = default;
    virtual QStringList PortNames(const QString& pattern) = 0;  // what a pattern stands for now
    virtual QString OpenPath(const QString& name) = 0;          // what a worker opens for a port
    virtual PortPresence Presence(const QString& path) = 0;
    // The stable name of the adapter behind `device` (its /dev/serial/by-id name); empty when the
    // system gives none.
    virtual QString AdapterId(const QString& device) = 0;
    virtual std::unique_ptr<SerialPort> NewPort() = 0;
    // Why `port` could not open `path`, for the line after the window's message; may be empty.
    virtual Text OpenErrorText(const SerialPort& port, const QString& path) = 0;
    // Why `port` did not open `path` when the port cannot be used as it is (another program
    // holds it, no permission, not a serial device); none when it is not there.
    virtual PortTrouble Trouble(const SerialPort& port, const QString& path) = 0;
    // Whether a name a pattern stands for may be a serial port (or become one); when not, `why`
    // says so by its name. Looks without opening anything.
    virtual bool MayBePort(const QString& name, Text& why) = 0;
    virtual void Sleep(int ms) = 0;
    virtual qint64 NowMs() = 0;  // steady, for the time a module has been silent
};

// How many modules passed and failed so far; a module written and verified whose record could
// not be kept has not passed.
struct StationTally {
    int passed = 0;
    int failed = 0;
    int unrecorded = 0;  // written and verified, not in the log
};

// What the station reports as it works, for a front end to show. Called from the ports'
// workers, several at once: a front end serialises what it shares. Finished alone comes one
// call at a time, so that the counts it is given only grow.
class StationObserver {
public:
    virtual ~StationObserver() = default;
    virtual void PortFound(const QString& port) = 0;
    virtual void Waiting(const QString& port) = 0;  // for the next module
    virtual void Writing(const QString& port, int percent) = 0;
    // A module has finished, recorded first where there is a log; `tally` counts it, unless it is
    // one that passed before, found holding the set (`record.already`).
    virtual void Finished(const ModuleRecord& record, const StationTally& tally) = 0;
    virtual void Note(const Text& text) = 0;  // a message for the operator
    // The port cannot be used now (another program holds it, no permission, not a serial device);
    // `why` says so by its name, and never is empty. Waiting() follows once it can.
    virtual void Unusable(const QString& port, const Text& why) = 0;
    virtual void Stopping() = 0;  // no new module is taken; those in progress finish
    // The module on `port` is done, and its record waits for the log (`why`); Finished follows.
    virtual void RecordWaiting(const QString& port, const Text& why) {
        (void)port;
        (void)why;
    }
};

struct StationSetup {
    ModuleJob job;  // its rate (0: find it) is the station's
    StopToken stop{};  // no new module is taken; those in progress finish
    std::vector<ListedFile> files;
    QStringList patterns;
    StationObserver& observer;
    StationLog* log = nullptr;  // none: no record is kept
    QString name;               // the station's, in every record
    QString operatorName;       // who runs it, in every record; may be empty
    QString set;                // SetSha256 of `files`, in every record
};

struct StationResult {
    StationTally tally;
    bool recorded = true;  // false when a record could not be written
    bool started = true;   // false: refused before the first port, as `refused` says
    Text refused;          // more ports than it serves ("too-many-ports")
};

constexpr int kStationMaxPorts = 64;  // a worker and a descriptor each

// What a module that answers nothing at the rate the operator fixed may mean.
Text RateHint(int baud);

// What the station says of a module in its record and on its line.
namespace StationText {
inline const Text kAlready =
    TextOf("StationRecord", "The module holds this set already (same names and data lengths): not written again")
        .Kind("already-programmed");
// It answered no probe while starting, and the same rate later.
inline const Text kBootsSlowly =
    TextOf("StationRecord", "Hint: the module starts slowly and answered late after power-up (the rate is right)")
        .Kind("boots-slowly");
// Silent through the whole start at the rate the operator fixed.
inline Text SilentAtRate(int baud) {
    return TextOf("StationRecord",
                  "Hint: the module never answered at %1 baud; if it uses another rate, --baud auto finds it")
        .Arg(baud)
        .Kind("silent-at-rate");
}
// A port that cannot be used for a reason the system does not put in words.
Text TroubleText(const PortTrouble& trouble);
}  // namespace StationText

// Serves every port the patterns stand for, each on its own worker, until a stop is requested
// or a record cannot be written; the modules in progress finish first.
StationResult RunStationOn(StationHost& host, const StationSetup& setup);
