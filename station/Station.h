#pragma once

#include <QString>
#include <QStringList>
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
    virtual QString OpenErrorText(const SerialPort& port, const QString& path) = 0;
    // Whether `port` did not open because the port cannot be used as it is (another program
    // holds it, no permission, not a serial device), rather than because it is not there.
    virtual bool Unusable(const SerialPort& port) = 0;
    // Whether a name a pattern stands for may be a serial port (or become one); when not, `why`
    // says so by its name. Looks without opening anything.
    virtual bool MayBePort(const QString& name, QString& why) = 0;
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
    virtual void Note(const QString& text) = 0;  // a message for the operator
    // The port cannot be used now (another program holds it, no permission, not a serial device);
    // `why` says so by its name. Waiting() follows once it can.
    virtual void Unusable(const QString& port, const QString& why) = 0;
    virtual void Stopping() = 0;  // no new module is taken; those in progress finish
    // The module on `port` is done, and its record waits for the log (`why`); Finished follows.
    virtual void RecordWaiting(const QString& port, const QString& why) {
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
    QString refused;       // why the station did not start: more ports than it serves
};

constexpr int kStationMaxPorts = 64;  // a worker and a descriptor each

// What a module that answers nothing at the rate the operator fixed may mean.
QString RateHint(int baud);

// What the station says of a module in its record and on its line.
namespace StationText {
inline const QString kAlready = QStringLiteral("模块中已有这套文件（文件名和数据长度一致），未重写");
// It answered no probe while starting, and the same rate later.
inline const QString kBootsSlowly = QStringLiteral("提示：模块启动慢，上电后较晚才应答（波特率无误）");
// Silent through the whole start at the rate the operator fixed.
inline QString SilentAtRate(int baud) {
    return QStringLiteral("提示：模块在%1波特率下一直没有应答；如果它用的是别的波特率，可用 --baud auto 查找")
        .arg(baud);
}
}  // namespace StationText

// Serves every port the patterns stand for, each on its own worker, until a stop is requested
// or a record cannot be written; the modules in progress finish first.
StationResult RunStationOn(StationHost& host, const StationSetup& setup);
