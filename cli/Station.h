#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "CliDownload.h"
#include "StationBoard.h"
#include "StationLog.h"

class SerialPort;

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
    virtual std::unique_ptr<SerialPort> NewPort() = 0;
    // Why `port` could not open `path`, for the line after the window's message; may be empty.
    virtual QString OpenErrorText(const SerialPort& port, const QString& path) = 0;
    virtual void Sleep(int ms) = 0;
    virtual qint64 NowMs() = 0;  // steady, for the time a module has been silent
};

struct StationSetup {
    const CliContext& context;  // the rate (0: find it) and the stop request
    ModuleJob job;
    std::vector<ListedFile> files;
    QStringList patterns;
    StationBoard& board;
    StationLog* log = nullptr;  // none: no record is kept
};

// Serves every port the patterns stand for, each on its own worker, until a stop is requested
// or a record cannot be written; the modules in progress finish first. False when a record
// could not be written.
bool RunStationOn(StationHost& host, const StationSetup& setup);
