#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "CommandOutcome.h"
#include "StopToken.h"
#include "Language.h"
#include "Text.h"

class QtSerialPort;
struct PromptScript;
class Uart;

// What every command starts from: the common options, read once.
struct CliContext {
    QString appDir;  // the current folder, where ports/COMn and bin/ are looked for
    QStringList ports;
    QString baudText;
    int baud = 0;    // 0: find it on each port before the command
    bool json = false;
    bool yes = false;
    std::vector<std::pair<int, QString>> slots;  // download --slot N IMAGE
    QStringList recordings;                       // convert: when set, these in this order
    StopToken stop{};  // Ctrl-C or a termination request
};

// How a command ended and what it has to say.
struct Report {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    TextList messages;     // what the window would say
    QStringList lines;     // what the command prints besides (directory rows, a rate)
    QJsonObject data;      // the same for --json
    bool interrupted = false;  // Ctrl-C or a termination request cut it short

    // Arguments refused before the command ran: an ending of its own (exit status 2).
    void RefuseUsage(const Text& why) {
        usage = true;
        usageError = why;
    }
    bool RefusedUsage() const { return usage; }
    const Text& UsageError() const { return usageError; }
    // The usage error's kind: its own, else "usage".
    QString UsageKind() const {
        const char* kind = usageError.KindName();
        return QString::fromLatin1(kind ? kind : "usage");
    }

private:
    bool usage = false;
    Text usageError;  // why, in orvelctl's words
};

// The position of `baud` among the module's rates, -1 when it is none of them.
int BaudRateIndex(int baud);

// The module's rates for a help text, "115200, 230400, ...": all of them, or all but the last.
QString BaudRatesText(bool withLast = true);
QString LastBaudRateText();
// The rate a command uses when none is given.
QString DefaultBaudText();

// Reads --baud into the context; false with a usage error in the report.
bool ParseBaud(CliContext& context, Report& report);

// The outcome of several steps: the first that was not a success.
CommandOutcome FirstFailure(CommandOutcome a, CommandOutcome b);

// Why `port` could not open `name`, for the line after the window's port failure text, with
// its kind (port-missing, port-busy, ...).
Text PortOpenError(const QtSerialPort& port, const QString& appDir, const QString& name);
// The same, said.
QString PortOpenErrorText(const QtSerialPort& port, const QString& appDir, const QString& name);
// That line into `messages`, its kind into `data` as "kind", and Qt's or the system's own words
// as "detail".
void AddPortOpenError(const QtSerialPort& port, const QString& appDir, const QString& name,
                      TextList& messages, QJsonObject& data);

// The prompt script that --script names, into `script` (left empty without the option); false
// with every fault in the report when it is refused.
bool ReadScriptOption(const QCommandLineParser& parser, PromptScript& script, Report& report);

// Two names of one file (links, another spelling of the folder): same device and inode.
bool SameFile(const QString& a, const QString& b);

// Whether a command that reads `input` may write `output`: not the input itself (then
// `sameFileText` is reported, kind same-file unless it has its own) and, when it exists,
// replaced only with the user's yes. False with the outcome and message in the report.
bool MayWriteOutput(const CliContext& context, const QString& input, const QString& output,
                    const Text& sameFileText, Report& report);
// The same for an output made of several inputs.
bool MayWriteOutput(const CliContext& context, const QStringList& inputs, const QString& output,
                    const Text& sameFileText, Report& report);

struct RecordingOptions;
// Reads convert's options of level, trim, encoder and cleaning that the command takes, and
// --strict; false with a usage error.
bool ParseRecordingOptions(const QCommandLineParser& parser, RecordingOptions& options, bool& strict,
                           Report& report);

// The commands. orvelctl's table has counted the arguments of those that take a fixed number.
Report RunConvert(CliContext& context, const QCommandLineParser& parser);
Report RunDecode(CliContext& context, const QCommandLineParser& parser);
Report RunSay(CliContext& context, const QCommandLineParser& parser);
Report RunPlaceholders(CliContext& context, const QCommandLineParser& parser);
Report RunDetect(CliContext& context, const QCommandLineParser& parser);
Report RunSetBaud(CliContext& context, const QCommandLineParser& parser);
Report RunDownload(CliContext& context, const QCommandLineParser& parser);
Report RunStation(CliContext& context, const QCommandLineParser& parser);
Report RunDir(CliContext& context, const QCommandLineParser& parser);
Report RunPlay(CliContext& context, const QCommandLineParser& parser);
// frame play: the bytes of the play command the module receives, printed, not sent.
Report RunFrame(CliContext& context, const QCommandLineParser& parser);
Report RunDelete(CliContext& context, const QCommandLineParser& parser);
Report RunFormat(CliContext& context, const QCommandLineParser& parser);
Report RunInfo(CliContext& context, const QCommandLineParser& parser);
Report RunIndex(CliContext& context, const QCommandLineParser& parser);
Report RunListen(CliContext& context, const QCommandLineParser& parser);
Report RunPlot(CliContext& context, const QCommandLineParser& parser);
Report RunRecord(CliContext& context, const QCommandLineParser& parser);
