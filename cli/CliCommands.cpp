#include "CliCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <cmath>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "AudioImage.h"
#include "Baud.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "CliUi.h"
#include "DeleteFile.h"
#include "Directory.h"
#include "Format.h"
#include "ImageDecode.h"
#include "IndexTable.h"
#include "Gbk.h"
#include "PortName.h"
#include "Playback.h"
#include "QtSerialPort.h"
#include "RecordingImport.h"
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

QString PortOpenErrorText(const QtSerialPort& port, const QString& appDir, const QString& name) {
    const QString device = SerialDevicePath(appDir, name);
    const QString where = device == name ? name : name + QStringLiteral("（") + device + QStringLiteral("）");
    switch (port.LastOpenError()) {
    case QtSerialPort::OpenError::kMissing: return where + QStringLiteral("：设备不存在");
    case QtSerialPort::OpenError::kBusy:
        return where + QStringLiteral("：串口正被其他程序使用");
    case QtSerialPort::OpenError::kPermission:
        return where + QStringLiteral("：没有访问权限（把用户加入dialout组：sudo usermod -aG dialout $USER，再重新登录）");
    case QtSerialPort::OpenError::kNotSerial: return where + QStringLiteral("：不是串口设备");
    case QtSerialPort::OpenError::kOther:
    case QtSerialPort::OpenError::kNone: break;
    }
    return where + QStringLiteral("：无法打开");
}

namespace {

// What convert says beside its result: an image no empty module holds, a name the image header
// cannot carry as it is.
QStringList ConvertWarnings(const QString& wav, const QString& image) {
    QStringList warnings;
    QFile file(image);
    const AudioImageCheck check =
        file.open(QIODevice::ReadOnly) ? CheckAudioImage(file) : AudioImageCheck{};
    if (check.result == ImageCheck::Valid && check.pages > kEmptyModulePages)
        warnings << QStringLiteral("警告：音频文件有%1页，空模块最多可容纳%2页，无法下载")
                        .arg(check.pages)
                        .arg(kEmptyModulePages);
    const QString name = ImageNameFor(wav);
    bool exact = false;
    const QByteArray gbk = ToGbk(name, &exact);
    for (qsizetype i = 0; !exact && i < name.size(); ++i) {
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        bool fits = false;
        ToGbk(character, &fits);
        if (!fits) {
            warnings << QStringLiteral("警告：文件名中的字符“%1”不能用GBK表示，模块内显示为“?”").arg(character);
            break;
        }
        i += length - 1;
    }
    if (check.result == ImageCheck::Valid && gbk.size() > kImageNameMax)
        warnings << QStringLiteral("警告：文件名超过%1字节，模块内的文件名为“%2”")
                        .arg(kImageNameMax)
                        .arg(FromGbk(check.header.ImageName));
    return warnings;
}

}  // namespace

namespace {

// A number option within low..high, or a usage error.
bool Decibels(const QCommandLineParser& parser, const QString& name, double low, double high,
              double& value, Report& report) {
    bool ok = false;
    value = parser.value(name).toDouble(&ok);
    if (ok && value >= low && value <= high) return true;
    report.usageError = QStringLiteral("--%1 runs from %2 to %3: %4").arg(name).arg(low).arg(high).arg(parser.value(name));
    return false;
}

// Reads --loudness, --peak, --encoder and --strict; false with a usage error.
bool ParseRecordingOptions(const QCommandLineParser& parser, RecordingOptions& options, bool& strict,
                           Report& report) {
    const bool loudness = parser.isSet(QStringLiteral("loudness"));
    const bool peak = parser.isSet(QStringLiteral("peak"));
    strict = parser.isSet(QStringLiteral("strict"));
    if (loudness && !Decibels(parser, QStringLiteral("loudness"), -70, 0, options.level.loudness, report))
        return false;
    if (peak && !Decibels(parser, QStringLiteral("peak"), -60, 0, options.level.peak, report)) return false;
    options.level.mode = loudness ? LevelRequest::Mode::kLoudness
                         : peak   ? LevelRequest::Mode::kPeak
                                  : LevelRequest::Mode::kNone;
    if (parser.isSet(QStringLiteral("encoder"))) {
        const QString encoder = parser.value(QStringLiteral("encoder"));
        if (encoder != QLatin1String("standard") && encoder != QLatin1String("search")) {
            report.usageError = QStringLiteral("--encoder is standard or search: ") + encoder;
            return false;
        }
        if (encoder == QLatin1String("search")) options.encoder = AdpcmEncoderKind::kSearch;
    }
    if (strict && (loudness || peak || options.encoder == AdpcmEncoderKind::kSearch)) {
        report.usageError = QStringLiteral("--strict converts as the window's import does: no --loudness, --peak or --encoder search");
        return false;
    }
    return true;
}

QJsonValue Finite(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QJsonObject ReportJson(const RecordingReport& report) {
    return QJsonObject{
        {QStringLiteral("format"), report.source.format},
        {QStringLiteral("codec"), report.source.codec},
        {QStringLiteral("rate"), report.source.rate},
        {QStringLiteral("channels"), report.source.channels},
        {QStringLiteral("seconds"), report.samples / double(kSampleRate)},
        {QStringLiteral("samples"), report.samples},
        {QStringLiteral("gainDb"), report.gainDb},
        {QStringLiteral("peakDbfs"), Finite(report.peakDb)},
        {QStringLiteral("loudnessLufs"), Finite(report.loudness)},
        {QStringLiteral("clippedSamples"), report.clipped},
        {QStringLiteral("encoder"), report.encoder == AdpcmEncoderKind::kSearch ? QStringLiteral("search")
                                                                                : QStringLiteral("standard")}};
}

}  // namespace

Report RunConvert(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList wavs = context.recordings.isEmpty() ? parser.positionalArguments() : context.recordings;
    if (wavs.isEmpty()) {
        report.usageError = QStringLiteral("convert needs at least one recording");
        return report;
    }
    RecordingOptions options;
    options.stop = context.stop;
    bool strict = false;
    if (!ParseRecordingOptions(parser, options, strict, report)) return report;
    // Without options a recording the window's import takes gets exactly its image.
    const bool plain = options.level.mode == LevelRequest::Mode::kNone &&
                       options.encoder == AdpcmEncoderKind::kStandard;
    QString folder = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                         : context.appDir + QStringLiteral("bin");
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    ProgressBoard board;
    QJsonArray files;
    for (const QString& wav : wavs) {
        if (context.stop && context.stop->load()) {
            report.interrupted = true;
            report.messages << QStringLiteral("已中断：%1及其后的文件未转换").arg(wav);
            break;
        }
        CliUi ui(context.yes, &board, QFileInfo(wav).fileName());
        const bool exact = strict || (plain && CheckWavRecording(wav).isEmpty());
        RecordingReport converted;
        const CommandResult result = exact ? ConvertWavFileInto(wav, folder, ui)
                                           : ConvertRecordingInto(wav, folder, options, ui, converted);
        const QString image = folder + ImageNameFor(wav);
        // Without text the old image was kept.
        report.messages << wav + QStringLiteral(": ") +
                               (result.text.isEmpty() ? image + QStringLiteral(" 已存在，未替换")
                                                      : result.text);
        QJsonObject file{{QStringLiteral("wav"), wav},
                         {QStringLiteral("image"), image},
                         {QStringLiteral("outcome"), OutcomeName(result.outcome)},
                         {QStringLiteral("message"), result.text},
                         {QStringLiteral("conversion"), exact ? QStringLiteral("exact")
                                                              : QStringLiteral("converted")}};
        if (result.outcome == CommandOutcome::kSuccess) {
            if (!exact) {
                report.messages << DescribeConversion(converted).split(QLatin1Char('\n'));
                file.insert(QStringLiteral("report"), ReportJson(converted));
            }
            report.messages << ConvertWarnings(wav, image);
        }
        report.outcome = Worse(report.outcome, result.outcome);
        files.append(file);
    }
    board.Finish();
    // A conversion stopped part way has said so; the command ends as interrupted.
    if (context.stop && context.stop->load()) report.interrupted = true;
    report.data.insert(QStringLiteral("files"), files);
    return report;
}

bool SameFile(const QString& a, const QString& b) {
#ifdef Q_OS_UNIX
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
#endif
}

bool MayWriteOutput(const CliContext& context, const QString& input, const QString& output,
                    const QString& sameFileText, Report& report) {
    if (SameFile(input, output)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << sameFileText;
        return false;
    }
    CliUi ui(context.yes);
    if (!AskToReplace(ui, output)) {
        report.outcome = CommandOutcome::kNothing;
        report.messages << output + QStringLiteral(" 已存在，未替换（加 --yes 以替换）");
        return false;
    }
    return true;
}

Report RunDecode(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2) {
        report.usageError = QStringLiteral("decode needs an image and the WAV file to write");
        return report;
    }
    if (!MayWriteOutput(context, paths[0], paths[1],
                        QStringLiteral("写入WAV文件失败：输出文件就是音频文件本身：") + paths[1], report))
        return report;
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
    if (report.outcome == CommandOutcome::kPortFailure)
        report.messages << PortOpenErrorText(port, context.appDir, context.ports.first());
    return report;
}

namespace {

// Why the port did not open, or that nothing answered at the rate given.
void AddFailureHints(const CliContext& context, const QtSerialPort& port, const QString& name,
                     int baud, Report& report) {
    if (report.outcome == CommandOutcome::kPortFailure)
        report.messages << PortOpenErrorText(port, context.appDir, name);
    else if (baud != 0 && context.baud != 0 && report.outcome == CommandOutcome::kDeviceFailure &&
             !report.messages.isEmpty() &&
             report.messages.last().endsWith(DeviceStatusTexts()[kStatusCommFailure]))
        report.messages << QStringLiteral("提示：模块在%1波特率下没有应答，可用 --baud auto 查找其速率")
                               .arg(context.baud);
}

// A command on one module: finds its rate when asked to, runs, and keeps what it showed. A
// question that was not confirmed is said so.
template <typename Run>
Report OnModule(const CliContext& context, bool answerYes, Run run) {
    Report report;
    QtSerialPort port(context.appDir);
    Uart uart(port);
    const QString name = context.ports.first();
    const int baud = FindRate(context, uart, name, report.messages, report.outcome);
    if (baud != 0) {
        CliUi ui(answerYes || context.yes);
        report.outcome = run(ui, uart, PortSettings{name, baud}, report).outcome;
        report.messages << ui.messages;
        if (report.outcome == CommandOutcome::kNothing)
            for (const QString& question : ui.questions)
                report.messages << question + QStringLiteral("（未确认：加 --yes 以确认）");
    }
    AddFailureHints(context, port, name, baud, report);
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

namespace {

// A name with a tab or a line break would break the rows apart.
QString Escaped(QString name) {
    return name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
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
            report.lines << QStringLiteral("%1\t%2\t%3").arg(number).arg(Escaped(row.NameText())).arg(row.pages);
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
        // The module agrees to delete a number it does not hold: ask first, so that a wrong
        // number is not reported as done.
        const DeviceCommand command{Caption::kBtnUartDelete, port};
        const CommandResult held = OnPort(uart, port, [&]() -> CommandResult {
            const DirEntryResult found = DeviceReadDirEntry(uart, number);
            if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure);
            if (found.outcome == DirEntryResult::kNoEntry)
                return {CommandOutcome::kNothing, QStringLiteral("失败：模块内没有文件序号%1").arg(number)};
            return {};
        });
        if (!held.GoesOn()) return command.Show(ui, held);
        Directory directory;
        return DeleteFileCommand(ui, uart, directory, number, command);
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
    return OnModule(context, false, [&](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        report.data.insert(QStringLiteral("file"), path);
        return DumpIndexTableCommand(ui, uart, path, {Caption::kBtnUartDirFat, port},
                                     parser.isSet(QStringLiteral("out")) ? path : QString());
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
