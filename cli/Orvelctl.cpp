// orvelctl: the window's operations from a shell, for scripts and production lines, over the
// same core the window calls.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <functional>

#include "CliUi.h"
#include "CliCommands.h"
#include "SlotList.h"

namespace {

void Print(FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

int Usage(const QString& error) {
    Print(stderr, QStringLiteral("orvelctl: ") + error);
    Print(stderr, QStringLiteral("Try 'orvelctl --help'."));
    return kExitUsage;
}

const QList<QCommandLineOption>& CommonOptions() {
    static const QList<QCommandLineOption> options{
        {QStringLiteral("port"),
         QStringLiteral("Serial port: COMn as in the window (ports/COMn in the current folder, "
                        "else /dev/ttyS(n-1)) or a device path. Comma-separated for several "
                        "modules at once (download only). Default COM1."),
         QStringLiteral("port"), QStringLiteral("COM1")},
        {QStringLiteral("baud"),
         QStringLiteral("The module's rate: 115200, 230400, 345600, 518400, or auto to find it "
                        "first. Default 115200."),
         QStringLiteral("rate"), QStringLiteral("115200")},
        {QStringLiteral("json"), QStringLiteral("Print one JSON document with the outcome.")},
        {QStringLiteral("yes"), QStringLiteral("Answer OK to every question.")},
    };
    return options;
}

// One command of the table: its options, and what it does with them.
struct Command {
    QString name;
    QString arguments;  // shown in the help
    QString summary;
    QList<QCommandLineOption> options;
    std::function<Report(CliContext&, const QCommandLineParser&)> run;
    bool severalPorts = false;  // --port may name several modules at once
};

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands{
        {QStringLiteral("convert"), QStringLiteral("IN.wav..."),
         QStringLiteral("Convert 16 kHz mono 16-bit WAV recordings into audio images (into bin/ "
                        "of the current folder, or --out)."),
         {{QStringLiteral("out"), QStringLiteral("Folder for the images."), QStringLiteral("dir")}},
         RunConvert},
        {QStringLiteral("decode"), QStringLiteral("IMAGE.bin OUT.wav"),
         QStringLiteral("Write the signal the module plays for an image as a WAV recording."), {},
         RunDecode},
        {QStringLiteral("detect"), QString(), QStringLiteral("Find the module's rate."), {},
         RunDetect},
        {QStringLiteral("set-baud"), QStringLiteral("RATE"),
         QStringLiteral("Switch the module (at --baud) to RATE."), {}, RunSetBaud},
        {QStringLiteral("download"), QStringLiteral("(--slot N IMAGE ... | --list FILE.lst)"),
         QStringLiteral("Write images into the module's files of the slots' numbers."),
         {{QStringLiteral("rapid"), QStringLiteral("Rapid mode: one answer per 64 pages.")},
          {QStringLiteral("verify"),
           QStringLiteral("Read each written file's directory entry back and compare it.")},
          {QStringLiteral("list"), QStringLiteral("A slot list file."), QStringLiteral("file")},
          {QStringLiteral("slot"),
           QStringLiteral("Slot number (1..240) and image, as two arguments; repeatable."),
           QStringLiteral("N IMAGE")}},
         RunDownload, true},
        {QStringLiteral("dir"), QString(), QStringLiteral("List the files the module holds."), {},
         RunDir},
        {QStringLiteral("play"), QStringLiteral("N..."),
         QStringLiteral("Play up to eight of the module's files, one after another."),
         {{QStringLiteral("volume"), QStringLiteral("0 loudest .. 3 softest (default 0)."),
           QStringLiteral("0-3"), QStringLiteral("0")},
          {QStringLiteral("repeat"), QStringLiteral("0 stop, 1..9 times, 10 endless (default 1)."),
           QStringLiteral("0-10"), QStringLiteral("1")},
          {QStringLiteral("interval"),
           QStringLiteral("Pause between repeats in tenths of a second (default 20)."),
           QStringLiteral("0-255"), QStringLiteral("20")}},
         RunPlay},
        {QStringLiteral("delete"), QStringLiteral("N"), QStringLiteral("Delete the module's file N."),
         {}, RunDelete},
        {QStringLiteral("format"), QString(),
         QStringLiteral("Delete every file in the module (asks: confirm with --yes)."), {},
         RunFormat},
        {QStringLiteral("info"), QString(),
         QStringLiteral("The module's free storage blocks and file count."), {}, RunInfo},
        {QStringLiteral("index"), QString(),
         QStringLiteral("Save the module's index table (512 bytes) as DirFat.bin or --out."),
         {{QStringLiteral("out"), QStringLiteral("The file to write."), QStringLiteral("file")}},
         RunIndex},
    };
    return commands;
}

void PrintHelp() {
    Print(stdout, QStringLiteral("Usage: orvelctl COMMAND [options] [arguments]\n\nCommands:"));
    for (const Command& command : Commands())
        Print(stdout, QStringLiteral("  %1 %2\n      %3")
                          .arg(command.name, command.arguments, command.summary));
    Print(stdout, QStringLiteral(
        "\nCommon options: --port, --baud, --json, --yes. 'orvelctl COMMAND --help' for more.\n"
        "Exit status: 0 success, 1 nothing done (a question refused), 2 usage, 3 port failure,\n"
        "4 communication or module failure, 5 file failure."));
}

// Takes every "--slot N IMAGE" out of the arguments, since the parser knows single values only.
bool TakeSlots(QStringList& arguments, std::vector<std::pair<int, QString>>& slots, QString& error) {
    for (int i = 0; i < arguments.size();) {
        if (arguments[i] != QLatin1String("--slot")) {
            ++i;
            continue;
        }
        if (i + 2 >= arguments.size()) {
            error = QStringLiteral("--slot needs a number and an image");
            return false;
        }
        bool ok = false;
        const int slot = arguments[i + 1].toInt(&ok);
        if (!ok || slot < 1 || slot > kSlotCount) {
            error = QStringLiteral("slot numbers run from 1 to 240: ") + arguments[i + 1];
            return false;
        }
        slots.emplace_back(slot, arguments[i + 2]);
        arguments.remove(i, 3);
    }
    return true;
}

void Output(const CliContext& context, const QString& command, const Report& report) {
    const int status = report.usageError.isEmpty() ? ExitStatusOf(report.outcome) : kExitUsage;
    if (context.json) {
        QJsonObject document = report.data;
        document.insert(QStringLiteral("command"), command);
        document.insert(QStringLiteral("outcome"), report.usageError.isEmpty()
                                                        ? OutcomeName(report.outcome)
                                                        : QStringLiteral("usage"));
        document.insert(QStringLiteral("exitStatus"), status);
        document.insert(QStringLiteral("messages"), QJsonArray::fromStringList(report.messages));
        if (!report.usageError.isEmpty())
            document.insert(QStringLiteral("error"), report.usageError);
        std::fputs(QJsonDocument(document).toJson(QJsonDocument::Indented).constData(), stdout);
        return;
    }
    if (!report.usageError.isEmpty()) Usage(report.usageError);
    for (const QString& line : report.lines) Print(stdout, line);
    FILE* to = report.outcome == CommandOutcome::kSuccess ? stdout : stderr;
    for (const QString& message : report.messages) Print(to, message);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvelctl"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments[1] == QLatin1String("--help") ||
        arguments[1] == QLatin1String("-h") || arguments[1] == QLatin1String("help")) {
        PrintHelp();
        return arguments.size() < 2 ? kExitUsage : kExitSuccess;
    }
    const QString name = arguments[1];
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (c.name == name) command = &c;
    if (!command) return Usage(QStringLiteral("unknown command '%1'").arg(name));

    CliContext context;
    QString error;
    arguments.removeAt(1);
    if (!TakeSlots(arguments, context.slots, error)) return Usage(error);

    QCommandLineParser parser;
    parser.setApplicationDescription(command->summary);
    parser.addOptions(CommonOptions());
    parser.addOptions(command->options);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    if (!parser.parse(arguments)) return Usage(parser.errorText());
    if (parser.isSet(help)) {
        QStringList lines = parser.helpText().split(QLatin1Char('\n'));
        lines[0] = QStringLiteral("Usage: orvelctl %1 [options] %2").arg(name, command->arguments);
        Print(stdout, lines.join(QLatin1Char('\n')));
        return kExitSuccess;
    }

    context.appDir = QDir::currentPath() + QLatin1Char('/');
    context.json = parser.isSet(QStringLiteral("json"));
    context.yes = parser.isSet(QStringLiteral("yes"));
    context.ports = parser.value(QStringLiteral("port")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    context.baudText = parser.value(QStringLiteral("baud"));
    Report report;
    if (context.ports.isEmpty()) {
        report.usageError = QStringLiteral("--port names no port");
    } else if (!ParseBaud(context, report)) {
        // the report says why
    } else if (context.ports.size() > 1 && !command->severalPorts) {
        report.usageError = QStringLiteral("several ports work for download only");
    } else {
        report = command->run(context, parser);
    }
    Output(context, name, report);
    return report.usageError.isEmpty() ? ExitStatusOf(report.outcome) : kExitUsage;
}
