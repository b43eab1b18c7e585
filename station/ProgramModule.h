#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "CommandOutcome.h"
#include "Download.h"
#include "ModuleUi.h"
#include "StopToken.h"

class SerialPort;
class SlotList;

// What one module gets: the same for every port.
struct ModuleJob {
    const SlotList& slots;
    bool rapid = false;
    bool verify = false;
    StopToken stop{};  // stops the download before its next page or block
    int baud = 0;       // the rate to use; 0: find it on each port
    bool yes = false;   // the answer to a question the verification asks
    bool format = false;     // format the module before writing
    bool nameExtra = false;  // without formatting, find the files the list does not name
};

// A file the module holds that the list does not name.
struct ExtraFile {
    int number = 0;
    QString name;
};

// How one module's download ended.
struct PortRun {
    QString port;
    CommandOutcome outcome = CommandOutcome::kSuccess;
    TextList messages;
    Text reason;                   // the first message of the step that failed
    int baud = 0;                  // the module's rate, once known
    bool written = false;          // every image arrived (verify may still have failed)
    std::vector<int> mismatched;   // numbers the verification found the module holding otherwise
    DownloadAftermath aftermath;   // where a failed download stopped
    std::vector<ExtraFile> extra;  // after a good run without formatting
    bool extraChecked = true;      // false: the module did not answer every question of the check
    bool lost = false;             // it failed because the module fell silent
};

// Programs and verifies one module on its own port and link, so that modules run side by side:
// finds the rate (or takes `baud` when a probe found it already), downloads, cleans up after a
// failure, verifies. The download's progress goes to `screen`. A port that does not open ends
// it with kPortFailure; the caller knows the port and says why.
void ProgramModule(const ModuleJob& job, PortRun& run, SerialPort& port, int baud = 0,
                   Ui* screen = nullptr);

// Whether the module on `port` holds the job's set as its directory shows it: the name and the
// data length of every file of the list (the module keeps no digest of what it stores).
enum class SetHeld { kYes, kNo, kNoAnswer };
SetHeld HoldsTheSet(const ModuleJob& job, SerialPort& port, const QString& path, int baud);
