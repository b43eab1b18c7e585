#include "CliCommands.h"

#include <QDir>
#include <QJsonArray>
#include <QThread>
#include <memory>

#include "Baud.h"
#include "CliUi.h"
#include "DeleteFile.h"
#include "Directory.h"
#include "Download.h"
#include "Format.h"
#include "ImageDecode.h"
#include "IndexTable.h"
#include "Playback.h"
#include "QtSerialPort.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "StorageInfo.h"
#include "Verify.h"
#include "WavImport.h"

namespace {

// The captions of the window's controls, which every message starts with.
const QString kDetectCaption = QStringLiteral("通信连接设备");
const QString kSetBaudCaption = QStringLiteral("通信速率设置");

std::vector<int> ModuleRates() {
    return std::vector<int>(kModuleBaudRates.begin(), kModuleBaudRates.end());
}

int RateIndex(int baud) {
    for (size_t i = 0; i < kModuleBaudRates.size(); ++i)
        if (kModuleBaudRates[i] == baud) return static_cast<int>(i);
    return -1;
}

CommandOutcome Worse(CommandOutcome a, CommandOutcome b) {
    return a == CommandOutcome::kSuccess ? b : a;
}

// The rate of the module on `port`: the one given, or the one detection finds. Detection's
// failure message goes into `messages`.
int FindRate(const CliContext& context, Uart& uart, const QString& port, QStringList& messages,
             CommandOutcome& outcome) {
    if (context.baud != 0) return context.baud;
    const BaudDetection found = DetectModuleBaud(uart, port, ModuleRates());
    switch (found.outcome) {
    case BaudDetection::kPortFailure:
        messages << kDetectCaption + PortFailureText(port);
        outcome = CommandOutcome::kPortFailure;
        return 0;
    case BaudDetection::kNotFound:
        messages << kDetectCaption + QStringLiteral("失败：请检查模块是否正确连接到计算机串口") + port;
        outcome = CommandOutcome::kDeviceFailure;
        return 0;
    case BaudDetection::kFound:
        break;
    }
    return kModuleBaudRates[found.index];
}

}  // namespace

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
    context.baud = 0;
    const int baud = FindRate(context, uart, context.ports.first(), report.messages, report.outcome);
    if (baud != 0) {
        report.messages << kDetectCaption + QStringLiteral("成功：已自动匹配通信速率");
        report.lines << QString::number(baud);
        report.data.insert(QStringLiteral("baud"), baud);
    }
    return report;
}

Report RunSetBaud(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList rates = parser.positionalArguments();
    const int target = rates.size() == 1 ? RateIndex(rates[0].toInt()) : -1;
    if (target < 0) {
        report.usageError = QStringLiteral("set-baud needs one rate: 115200, 230400, 345600 or 518400");
        return report;
    }
    const QString portName = context.ports.first();
    QtSerialPort port(context.appDir);
    Uart uart(port);
    const int current = FindRate(context, uart, portName, report.messages, report.outcome);
    if (current == 0) return report;
    switch (SetModuleBaud(uart, portName, current, target)) {
    case BaudSwitch::kPortFailure:
        report.outcome = CommandOutcome::kPortFailure;
        report.messages << kSetBaudCaption + PortFailureText(portName);
        break;
    case BaudSwitch::kCommFailure:
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << kSetBaudCaption + DeviceStatusTexts().at(kStatusCommFailure);
        break;
    case BaudSwitch::kSuccess:
        report.messages << kSetBaudCaption + DeviceStatusTexts().at(kStatusOk);
        report.data.insert(QStringLiteral("baud"), kModuleBaudRates[target]);
        break;
    }
    return report;
}

namespace {

// The slots a download sends: from --list, or from the --slot pairs. Fails with the message of
// the first image that is not valid.
bool DownloadSlots(const CliContext& context, const QCommandLineParser& parser, SlotList& slots,
                   Report& report) {
    const bool fromList = parser.isSet(QStringLiteral("list"));
    if (fromList == !context.slots.empty()) {
        report.usageError = QStringLiteral("download needs either --list or --slot");
        return false;
    }
    if (fromList) {
        CliUi ui(false);
        LoadSlotList(ui, slots, parser.value(QStringLiteral("list")));
        report.messages << ui.messages;
    } else {
        for (const auto& [slot, image] : context.slots) {
            const QString message = AssignImageToSlot(slots, slot, image);
            if (!message.isEmpty()) report.messages << message;
        }
    }
    if (!report.messages.isEmpty()) report.outcome = CommandOutcome::kFileFailure;
    return report.messages.isEmpty();
}

struct PortRun {
    QString port;
    CommandOutcome outcome = CommandOutcome::kSuccess;
    QStringList messages;
};

// One module: its own port, link and progress line, so that modules run side by side.
void DownloadTo(const CliContext& context, const SlotList& slots, bool rapid, bool verify,
                ProgressBoard& board, PortRun& run) {
    QtSerialPort port(context.appDir);
    Uart uart(port);
    CliUi ui(context.yes, &board, run.port);
    const int baud = FindRate(context, uart, run.port, run.messages, run.outcome);
    if (baud == 0) return;
    const DownloadMode mode = rapid ? DownloadMode::kRapid : DownloadMode::kNormal;
    const bool single = slots.FilledCount() == 1;
    QString caption = single ? QStringLiteral("下载一个文件") : QStringLiteral("下载全部文件");
    if (rapid) caption.prepend(QStringLiteral("快速"));
    const DownloadCommand command{caption, {run.port, baud}, mode};
    int first = 1;
    while (slots.Slot(first).IsEmpty()) ++first;
    run.outcome = (single ? DownloadSingleCommand(ui, uart, slots, first, command)
                          : DownloadAllCommand(ui, uart, slots, command))
                      .outcome;
    if (run.outcome == CommandOutcome::kSuccess && verify)
        run.outcome = VerifyDownloadCommand(ui, uart, slots, command.port).outcome;
    run.messages << ui.messages;
}

}  // namespace

Report RunDownload(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    SlotList slots;
    if (!DownloadSlots(context, parser, slots, report)) return report;
    if (slots.FilledCount() == 0) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << QStringLiteral("下载全部文件") + DownloadText::kNoImage;
        return report;
    }
    const bool rapid = parser.isSet(QStringLiteral("rapid"));
    const bool verify = parser.isSet(QStringLiteral("verify"));
    ProgressBoard board;
    std::vector<PortRun> runs(static_cast<size_t>(context.ports.size()));
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < context.ports.size(); ++i) {
        runs[i].port = context.ports[i];
        workers.emplace_back(QThread::create(
            [&, i] { DownloadTo(context, slots, rapid, verify, board, runs[i]); }));
        workers.back()->start();
    }
    for (auto& worker : workers) worker->wait();
    board.Finish();

    QJsonArray ports;
    const bool several = runs.size() > 1;
    for (const PortRun& run : runs) {
        report.outcome = Worse(report.outcome, run.outcome);
        for (const QString& message : run.messages)
            report.messages << (several ? run.port + QStringLiteral(": ") + message : message);
        ports.append(QJsonObject{{QStringLiteral("port"), run.port},
                                 {QStringLiteral("outcome"), OutcomeName(run.outcome)},
                                 {QStringLiteral("messages"), QJsonArray::fromStringList(run.messages)}});
    }
    if (several) {
        int succeeded = 0;
        for (const PortRun& run : runs) succeeded += run.outcome == CommandOutcome::kSuccess;
        report.lines << QStringLiteral("%1 of %2 modules written").arg(succeeded).arg(runs.size());
    }
    report.data.insert(QStringLiteral("ports"), ports);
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
            ReadDirectoryCommand(ui, uart, directory, {QStringLiteral("串口读文件目录"), port});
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
        return PlayCommand(ui, uart, request, {QStringLiteral("串口播放多文件"), port});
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
        return DeleteFileCommand(ui, uart, directory, number, {QStringLiteral("串口删除文件"), port});
    });
}

Report RunFormat(CliContext& context, const QCommandLineParser&) {
    return OnModule(context, false, [](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        return FormatCommand(ui, uart, {QStringLiteral("串口格式化设备"), port});
    });
}

Report RunInfo(CliContext& context, const QCommandLineParser&) {
    return OnModule(context, false, [](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        return ReadStorageInfoCommand(ui, uart, {QStringLiteral("串口读存储信息"), port},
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
        return DumpIndexTableCommand(ui, uart, path, {QStringLiteral("串口读索引表"), port});
    });
}
