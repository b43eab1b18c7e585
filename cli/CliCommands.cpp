#include "CliCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "Baud.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "CliUi.h"
#include "DeleteFile.h"
#include "Directory.h"
#include "Format.h"
#include "ImageDecode.h"
#include "IndexTable.h"
#include "Playback.h"
#include "QtSerialPort.h"
#include "StorageInfo.h"
#include "WavImport.h"

namespace {

int RateIndex(int baud) {
    for (size_t i = 0; i < kModuleBaudRates.size(); ++i)
        if (kModuleBaudRates[i] == baud) return static_cast<int>(i);
    return -1;
}

}  // namespace

CommandOutcome Worse(CommandOutcome a, CommandOutcome b) {
    return a == CommandOutcome::kSuccess ? b : a;
}

int FindRate(const CliContext& context, Uart& uart, const QString& port, QStringList& messages,
             CommandOutcome& outcome) {
    if (context.baud != 0) return context.baud;
    CliUi ui(false);
    int baud = 0;
    const CommandResult result =
        DetectBaudCommand(ui, uart, {Caption::kBtnUartSearch, {port, 0}},
                          [&baud](int index) { baud = kModuleBaudRates[index]; });
    // Only a failure is worth saying before the command itself.
    if (baud == 0) {
        messages << ui.messages;
        outcome = result.outcome;
    }
    return baud;
}

bool ParseBaud(CliContext& context, Report& report) {
    if (context.baudText == QLatin1String("auto")) {
        context.baud = 0;
        return true;
    }
    context.baud = context.baudText.toInt();
    if (RateIndex(context.baud) < 0) {
        report.usageError = QStringLiteral("the rate must be 115200, 230400, 345600, 518400 or auto: ") +
                            context.baudText;
        return false;
    }
    return true;
}

Report RunConvert(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList wavs = parser.positionalArguments();
    if (wavs.isEmpty()) {
        report.usageError = QStringLiteral("convert needs at least one WAV file");
        return report;
    }
    QString folder = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                         : context.appDir + QStringLiteral("bin");
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    ProgressBoard board;
    QJsonArray files;
    for (const QString& wav : wavs) {
        CliUi ui(context.yes, &board, QFileInfo(wav).fileName());
        const CommandResult result = ConvertWavFileInto(wav, folder, ui);
        const QString image = folder + ImageNameFor(wav);
        // Without text the old image was kept.
        report.messages << wav + QStringLiteral(": ") +
                               (result.text.isEmpty() ? image + QStringLiteral(" 已存在，未替换")
                                                      : result.text);
        report.outcome = Worse(report.outcome, result.outcome);
        files.append(QJsonObject{{QStringLiteral("wav"), wav},
                                 {QStringLiteral("image"), image},
                                 {QStringLiteral("outcome"), OutcomeName(result.outcome)},
                                 {QStringLiteral("message"), result.text}});
    }
    board.Finish();
    report.data.insert(QStringLiteral("files"), files);
    return report;
}

Report RunDecode(CliContext&, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2) {
        report.usageError = QStringLiteral("decode needs an image and the WAV file to write");
        return report;
    }
    const CommandResult result = DecodeImageToWav(paths[0], paths[1]);
    report.outcome = result.outcome;
    report.messages << (result.outcome == CommandOutcome::kSuccess
                            ? result.text + QStringLiteral("：") + paths[1]
                            : result.text);
    report.data.insert(QStringLiteral("wav"), paths[1]);
    return report;
}

Report RunDetect(CliContext& context, const QCommandLineParser&) {
    Report report;
    QtSerialPort port(context.appDir);
    Uart uart(port);
    CliUi ui(false);
    report.outcome = DetectBaudCommand(ui, uart, {Caption::kBtnUartSearch, {context.ports.first(), 0}},
                                       [&report](int index) {
                                           const int baud = kModuleBaudRates[index];
                                           report.lines << QString::number(baud);
                                           report.data.insert(QStringLiteral("baud"), baud);
                                       })
                         .outcome;
    report.messages << ui.messages;
    return report;
}

namespace {

// A command on one module: finds its rate when asked to, runs, and keeps what it showed. A
// question that was not confirmed is said so.
template <typename Run>
Report OnModule(const CliContext& context, bool answerYes, Run run) {
    Report report;
    QtSerialPort port(context.appDir);
    Uart uart(port);
    const QString name = context.ports.first();
    const int baud = FindRate(context, uart, name, report.messages, report.outcome);
    if (baud == 0) return report;
    CliUi ui(answerYes || context.yes);
    report.outcome = run(ui, uart, PortSettings{name, baud}, report).outcome;
    report.messages << ui.messages;
    if (report.outcome == CommandOutcome::kNothing)
        for (const QString& question : ui.questions)
            report.messages << question + QStringLiteral("（未确认：加 --yes 以确认）");
    return report;
}

// A whole number from `text` within low..high, or a usage error.
bool Number(const QString& text, int low, int high, const QString& what, int& value,
            Report& report) {
    bool ok = false;
    value = text.toInt(&ok);
    if (ok && value >= low && value <= high) return true;
    report.usageError = QStringLiteral("%1 runs from %2 to %3: %4").arg(what).arg(low).arg(high).arg(text);
    return false;
}

}  // namespace

Report RunDir(CliContext& context, const QCommandLineParser&) {
    // The window's question is about replacing its list; here there is nothing to replace.
    return OnModule(context, true, [](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        Directory directory;
        const CommandResult result =
            ReadDirectoryCommand(ui, uart, directory, {Caption::kBtnUartInfo, port});
        QJsonArray entries;
        for (int number = 1; number <= kSlotCount; ++number) {
            const DirectoryRow& row = directory.Row(number);
            if (row.IsEmpty()) continue;
            report.lines << QStringLiteral("%1\t%2\t%3").arg(number).arg(row.NameText()).arg(row.pages);
            entries.append(QJsonObject{{QStringLiteral("number"), number},
                                       {QStringLiteral("name"), row.NameText()},
                                       {QStringLiteral("pages"), row.pages}});
        }
        report.data.insert(QStringLiteral("files"), entries);
        report.data.insert(QStringLiteral("count"), directory.FileCount());
        return result;
    });
}

Report RunPlay(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList numbers = parser.positionalArguments();
    if (numbers.isEmpty() || numbers.size() > kPlaySlots) {
        report.usageError = QStringLiteral("play needs one to eight file numbers");
        return report;
    }
    PlayRequest request;
    int value = 0;
    if (!Number(parser.value(QStringLiteral("volume")), 0, 3, QStringLiteral("--volume"), value, report))
        return report;
    request.volume = static_cast<uint8_t>(value);
    if (!Number(parser.value(QStringLiteral("repeat")), 0, 10, QStringLiteral("--repeat"), value, report))
        return report;
    request.repeat = static_cast<uint8_t>(value);
    if (!Number(parser.value(QStringLiteral("interval")), 0, 255, QStringLiteral("--interval"), value,
                report))
        return report;
    request.interval = static_cast<uint8_t>(value);
    request.files.fill(kPlayNothing);
    for (int i = 0; i < numbers.size(); ++i) {
        if (!Number(numbers[i], 1, kSlotCount, QStringLiteral("a file number"), value, report))
            return report;
        request.files[i] = static_cast<uint8_t>(value);
    }
    return OnModule(context, false, [&request](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        return PlayCommand(ui, uart, request, {Caption::kBtnUartPlay, port});
    });
}

Report RunDelete(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList numbers = parser.positionalArguments();
    int number = 0;
    if (numbers.size() != 1) {
        report.usageError = QStringLiteral("delete needs one file number");
        return report;
    }
    if (!Number(numbers[0], 1, kSlotCount, QStringLiteral("a file number"), number, report))
        return report;
    return OnModule(context, false, [number](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        Directory directory;
        return DeleteFileCommand(ui, uart, directory, number, {Caption::kBtnUartDelete, port});
    });
}

Report RunFormat(CliContext& context, const QCommandLineParser&) {
    return OnModule(context, false, [](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        return FormatCommand(ui, uart, {Caption::kBtnUartFormat, port});
    });
}

Report RunInfo(CliContext& context, const QCommandLineParser&) {
    return OnModule(context, false, [](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        return ReadStorageInfoCommand(ui, uart, {Caption::kBtnUartMemory, port},
                                      [&report](const StorageInfo& info) {
                                          report.lines << FreeBlocksText(info) << FileCountText(info);
                                          report.data.insert(QStringLiteral("fileCount"), info.fileCount);
                                          report.data.insert(QStringLiteral("freeBlocks"), info.freeBlocks);
                                      });
    });
}

Report RunIndex(CliContext& context, const QCommandLineParser& parser) {
    const QString path = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                             : context.appDir + IndexText::kFileName;
    return OnModule(context, false, [&path](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        report.data.insert(QStringLiteral("file"), path);
        return DumpIndexTableCommand(ui, uart, path, {Caption::kBtnUartDirFat, port});
    });
}

Report RunSetBaud(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList rates = parser.positionalArguments();
    const int target = rates.size() == 1 ? RateIndex(rates[0].toInt()) : -1;
    if (target < 0) {
        report.usageError = QStringLiteral("set-baud needs one rate: 115200, 230400, 345600 or 518400");
        return report;
    }
    return OnModule(context, false, [target](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        return SetBaudCommand(ui, uart, {Caption::kBtnBaudSetup, port}, target, [&report](int index) {
            report.data.insert(QStringLiteral("baud"), kModuleBaudRates[index]);
        });
    });
}
