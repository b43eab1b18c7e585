#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

#include "JsonLine.h"
#include "ProgramModule.h"
#include "Text.h"

// What the log and its writer say to the operator, in one place.
namespace StationLogText {
// On a port's line while its record waits for the log's lock.
inline const Text kWaitingForLock = TextOf("StationLog", "Waiting for the log: another program has locked it").Kind("log-locked");
// After "not recorded": what to do with the module.
inline const Text kPutBackToRecord = TextOf("StationLog", "put it back in to record it");
}  // namespace StationLogText

// A system error (errno) in the program's own words for the common cases, else the system's.
Text SystemErrorText(int errorNumber);

// One image of the list, as the record names it.
struct ListedFile {
    int number = 0;
    QString name;  // as the module's directory shows it
    int pages = 0;
    QByteArray sha256;  // of the bytes written, in hex
};

// How one module went.
struct ModuleRecord {
    QString port;
    QString station;  // which station wrote it
    QString operatorName;  // who ran it (--operator); empty when not given
    QString set;      // which set of images: SetSha256 of the list's files
    QString device;   // the device the port led to, links resolved
    QString adapter;  // the adapter's stable name where the system knows it; else empty
    QString start;  // ISO 8601
    QString end;
    double seconds = 0;
    bool passed = false;
    bool already = false;  // passed before and found holding the set: not written again
    int exitStatus = 0;
    std::vector<ListedFile> files;  // written completely (and verified, where verifying failed)
    std::vector<int> mismatched;    // numbers the verification found the module holding otherwise
    std::vector<ExtraFile> extra;   // in the module, not in the list
    bool extraChecked = true;       // false: the check did not complete, `extra` may miss some
    const char* kind = nullptr;     // why it failed, not passed or was not written; none when it passed
    Text message;                   // the window's message: the outcome, or why it failed
    Text hint;                      // a lead for the operator where it failed, else empty
    TextList messages;              // all that was said
    bool recorded = false;          // the log holds it, or there is no log (not itself in the log)
};

// An image as a record names it.
JsonLine FileJson(const ListedFile& file);

// The record as one line of JSON, its members in the order people read them, its texts said in
// the station's language. `outcome` is the record's ("pass", "fail", "already"), or this one when
// given ("unrecorded").
JsonLine RecordJson(const ModuleRecord& record, const char* outcome = nullptr);

// Which set of images: the SHA-256 (hex) of the lines "number sha256\n", one per file in slot
// order, so that the same prompts are the same set wherever their list lies and however its
// paths are written.
QString SetSha256(const std::vector<ListedFile>& files);

// The station's record: one JSON line per finished module, appended. Each line goes to the file
// in one write and reaches the disk before Append returns, so that a crash or a power cut loses
// at most the module in progress; a write that fails half way is taken back. Stations sharing
// a log lock it (flock) for the append and its taking back.
class StationLog {
public:
    StationLog() = default;
    ~StationLog();
    StationLog(const StationLog&) = delete;
    StationLog& operator=(const StationLog&) = delete;

    bool Open(const QString& path);  // creates the file when missing
    // When the file at the path is no longer the one open (deleted, replaced), the path is
    // opened again and `notice` says so; where it cannot be, the record is not kept.
    bool Append(const ModuleRecord& record, Text* notice = nullptr);
    // Append without waiting for another program's lock: false with `held` set while the log is
    // locked (the record is not written, Error() unchanged).
    bool TryAppend(const ModuleRecord& record, Text* notice, bool& held);
    // Says, as Error(), that `count` records could not be written as the log stayed locked.
    void GaveUpWhileHeld(int count);
    Text Error() const;  // why the last Open or Append failed, with its kind
    // Whether Open found the last line cut short (a power cut, a crash); it is left as it is and
    // marked by a line of its own.
    bool FoundCutLine() const { return cutFound_; }

private:
    bool AppendLine(const ModuleRecord& record, Text* notice, bool wait, bool* held);

    mutable std::mutex mutex_;  // Append runs on every port's worker
    int fd_ = -1;
    QString path_;
    Text error_;
    bool cutFound_ = false;
};

// What the operator is told of a cut last line in the log at `path`.
Text CutLineText(const QString& path);
