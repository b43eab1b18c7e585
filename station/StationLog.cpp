#include "StationLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QLatin1String>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Language.h"

namespace {

// One write(2) of all the bytes: what went out, or -1.
ssize_t WriteOnce(int fd, const QByteArray& bytes) {
    ssize_t written = -1;
    do {
        written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    return written;
}

Text NotWritten(const QString& path) {
    return TextOf("StationLog", "Could not write the log: %1").Arg(path).Kind("log-not-written");
}

}  // namespace

Text SystemErrorText(int errorNumber) {
    // The common ones in the operator's language; the rest as the system says them.
    static const std::pair<int, Text> kOwnWords[] = {
        {ENOENT, TextOf("SystemError", "no such file or folder")},
        {EACCES, TextOf("SystemError", "permission denied")},
        {EPERM, TextOf("SystemError", "permission denied")},
        {ENOSPC, TextOf("SystemError", "no space left on the disk")},
        {EDQUOT, TextOf("SystemError", "disk quota exceeded")},
        {EISDIR, TextOf("SystemError", "this is a folder")},
        {EBUSY, TextOf("SystemError", "device busy")},
        {EROFS, TextOf("SystemError", "read-only file system")},
        {EIO, TextOf("SystemError", "input/output error")},
    };
    for (const auto& [number, words] : kOwnWords)
        if (number == errorNumber) return words;
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

Text CutLineText(const QString& path) {
    return TextOf("StationLog",
                  "The last line of the log %1 is cut short (a power cut or a crash while writing): kept, and "
                  "marked after it")
        .Arg(path)
        .Kind("log-cut-line");
}

JsonLine FileJson(const ListedFile& file) {
    return JsonLine()
        .Add("number", file.number)
        .Add("name", file.name)
        .Add("pages", file.pages)
        .Add("sha256", QString::fromLatin1(file.sha256));
}

QString SetSha256(const std::vector<ListedFile>& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ListedFile& file : files) hash.addData(QByteArray::number(file.number) + ' ' + file.sha256 + '\n');
    return QString::fromLatin1(hash.result().toHex());
}

JsonLine RecordJson(const ModuleRecord& record, const char* outcome) {

    std::vector<JsonLine> files;
    for (const ListedFile& file : record.files)
        files.push_back(FileJson(file));
    std::vector<JsonLine> extra;
    for (const ExtraFile& file : record.extra) extra.push_back(JsonLine().Add("number", file.number).Add("name", file.name));
    QJsonArray mismatched;
    for (const int number : record.mismatched) mismatched.append(number);
    JsonLine line;
    line.Add("port", record.port).Add("station", record.station);
    if (!record.operatorName.isEmpty()) line.Add("operator", record.operatorName);
    return line.Add("set", record.set)
        .Add("device", record.device)
        .Add("adapter", record.adapter.isEmpty() ? QJsonValue() : QJsonValue(record.adapter))
        .Add("start", record.start)
        .Add("end", record.end)
        .Add("seconds", record.seconds)
        .Add("outcome", outcome           ? QString::fromLatin1(outcome)
                        : record.already ? QStringLiteral("already")
                        : record.passed  ? QStringLiteral("pass")
                                         : QStringLiteral("fail"))
        .Add("exitStatus", record.exitStatus)
        .Add("files", files)
        .Add("mismatched", mismatched)
        .Add("extra", extra)
        .Add("extraChecked", record.extraChecked)
        .Add("kind", record.kind ? QJsonValue(QLatin1String(record.kind)) : QJsonValue())
        .Add("message", Say(record.message))
        .Add("hint", record.hint.IsEmpty() ? QJsonValue() : QJsonValue(Say(record.hint)))
        .Add("messages", QJsonArray::fromStringList(Say(record.messages)));
}

StationLog::~StationLog() {
    if (fd_ >= 0) ::close(fd_);
}

bool StationLog::Open(const QString& path) {
    path_ = path;
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = TextOf("StationLog", "Cannot open the log %1: %2")
                     .Arg(path)
                     .Arg(SystemErrorText(errno))
                     .Kind("log-open-failed");
        return false;
    }
    // A line cut short by an earlier power cut must not swallow the first new one.
    struct stat status {};
    char last = '\n';
    if (::fstat(fd_, &status) == 0 && status.st_size > 0) {
        const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, status.st_size - 1) != 1) last = '\n';
            ::close(reader);
        }
    }
    if (last == '\n') return true;
    // Marked by a line of its own, so that whoever reads the log knows the line before is cut.
    cutFound_ = true;
    const Text cut = CutLineText(path);
    const QByteArray mark = "\n" +
                            JsonLine()
                                .Add("event", "cut-line")
                                .Add("time", QDateTime::currentDateTime().toOffsetFromUtc(
                                                 QDateTime::currentDateTime().offsetFromUtc())
                                                 .toString(Qt::ISODateWithMs))
                                .Add("kind", QLatin1String(cut.KindName()))
                                .Add("message", Say(cut))
                                .Text() +
                            "\n";
    if (WriteOnce(fd_, mark) != mark.size() || ::fdatasync(fd_) != 0) {
        error_ = NotWritten(path);
        return false;
    }
    return true;
}

// Whether `fd` is still the file at `path`: a log deleted, renamed away or replaced under the
// station would take the records where nobody reads them.
bool StillAtPath(int fd, const QString& path) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool StationLog::Append(const ModuleRecord& record, Text* notice) {
    return AppendLine(record, notice, true, nullptr);
}

bool StationLog::TryAppend(const ModuleRecord& record, Text* notice, bool& held) {
    held = false;
    return AppendLine(record, notice, false, &held);
}

void StationLog::GaveUpWhileHeld(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = TextOf("StationLog", "The log %1 was locked by another program: records not written at the stop: %2")
                 .Arg(path_)
                 .Arg(count)
                 .Kind("log-locked");
}

bool StationLog::AppendLine(const ModuleRecord& record, Text* notice, bool wait, bool* held) {
    const QByteArray line = RecordJson(record).Text() + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (!StillAtPath(fd_, path_)) {
        // Opened again where it can be made again, and said; else the record is not kept.
        ::close(fd_);
        fd_ = -1;
        if (!Open(path_)) return false;
        if (notice)
            *notice = TextOf("StationLog", "The log %1 was deleted or replaced: opened again")
                          .Arg(path_)
                          .Kind("log-replaced");
    }
    // Locked against other stations on the same log for the append and its roll-back, so that
    // taking back a cut line never takes a line of theirs.
    // Without waiting, a lock another program holds is left to the caller to try again.
    const int how = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
    int locked = -1;
    while ((locked = ::flock(fd_, how)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno == EWOULDBLOCK && held) {
        *held = true;
        return false;
    }
    errno = 0;
    const ssize_t written = WriteOnce(fd_, line);
    const int writeErrno = errno;
    const bool synced = written == line.size() && ::fdatasync(fd_) == 0;
    const int syncErrno = errno;
    bool rolledBack = true;
    // A line that went out in part is taken back: its own bytes at the end, so that a log
    // truncated under the station meanwhile (a rotation's copytruncate) is neither padded nor
    // cut. Where even that fails, the next Open ends the line.
    if (!synced && written > 0 && written < line.size()) {
        struct stat after {};
        rolledBack = ::fstat(fd_, &after) == 0 && after.st_size >= written &&
                     ::ftruncate(fd_, after.st_size - written) == 0;
    }
    ::flock(fd_, LOCK_UN);
    if (synced) return true;
    if (written >= 0 && written < line.size() && writeErrno == 0)
        error_ = TextOf("StationLog", "Could not write the log: %1: written in part (%3 of %2 bytes)")
                     .Arg(path_)
                     .Arg(static_cast<long long>(line.size()))
                     .Arg(static_cast<long long>(written))
                     .Kind("log-not-written");
    else if (const int why = written < 0 ? writeErrno : syncErrno; why != 0)
        error_ = TextOf("StationLog", "Could not write the log: %1: %2")
                     .Arg(path_)
                     .Arg(SystemErrorText(why))
                     .Kind("log-not-written");
    else
        error_ = NotWritten(path_);
    if (!rolledBack)
        error_ = TextOf("StationLog", "%1 (its last line is cut short)").Arg(error_).Kind("log-not-written");
    return false;
}

Text StationLog::Error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}
