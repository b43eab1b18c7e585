#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

#include "CliCommands.h"
#include "Download.h"

class CliUi;
class SerialPort;
class SlotList;

// Loads a list file for a download and checks each image; false, with the messages and the
// outcome in the report, when an image is bad or the list names none.
bool LoadDownloadList(const QString& path, SlotList& slots, Report& report);

// What one module gets: the same for every port.
struct ModuleJob {
    const SlotList& slots;
    bool rapid = false;
    bool verify = false;
    const std::atomic<bool>* stop = nullptr;  // stops the download before its next page or block
};

// How one module's download ended.
struct PortRun {
    QString port;
    CommandOutcome outcome = CommandOutcome::kSuccess;
    QStringList messages;
    QString reason;                // the first message of the step that failed
    int baud = 0;                  // the module's rate, once known
    bool written = false;          // every image arrived (verify may still have failed)
    DownloadAftermath aftermath;   // where a failed download stopped
};

// One module on its own port and link, so that modules run side by side: finds the rate (or
// takes `baud` when a probe found it already), downloads, cleans up after a failure, verifies.
// A port that does not open ends it with kPortFailure; the caller knows the port and says why.
void DownloadTo(const CliContext& context, const ModuleJob& job, CliUi& ui, PortRun& run,
                SerialPort& port, int baud = 0);
