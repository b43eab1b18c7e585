// The commands that talk to one module: detect, set-baud, dir, play, delete, format, info, index.
#include "CliCommands.h"

#include <QJsonArray>

#include "Baud.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "CliUi.h"
#include "DeleteFile.h"
#include "Directory.h"
#include "Format.h"
#include "IndexTable.h"
#include "Playback.h"
#include "QtSerialPort.h"
#include "Station.h"
#include "StorageInfo.h"

namespace {

// Why the port did not open, or that nothing answered at the rate given.
void AddFailureHints(const CliContext& context, const QtSerialPort& port, const QString& name,
                     int baud, bool noAnswer, Report& report) {
    // The port's own error is worth adding only when the port failed. The rate hint needs all
    // three conditions: the command ran (baud is not 0), the user named a rate (context.baud is
    // not 0), and nothing answered. A rate that was searched for gets no hint.
    if (report.outcome == CommandOutcome::kPortFailure)
        AddPortOpenError(port, context.appDir, name, report.messages, report.data);
    else if (baud != 0 && context.baud != 0 && noAnswer)
        report.messages << RateHint(context.baud);
}

// A command on one module: finds its rate when asked to, runs, and keeps what it showed. A
// question that was not confirmed is said so.
template <typename Run>
Report OnModule(const CliContext& context, bool answerYes, Run run) {
    Report report;
    // Declared before uart, which works through it, so that it is destroyed after it. It also has
    // to outlive the command, because AddFailureHints reads the port at the end.
    QtSerialPort port(context.appDir);
    Uart uart(port);
    const QString name = context.ports.first();
    // A rate of 0 means there is nothing to talk to: run is skipped, and the report keeps the
    // outcome and messages that the search left in it.
    const int baud = FindModuleRate(context.baud, uart, name, report.messages, report.outcome);
    bool noAnswer = false;
    if (baud != 0) {
        CliUi ui(answerYes || context.yes);
        const CommandResult result = run(ui, uart, PortSettings{name, baud}, report);
        // Overwrites the outcome in the report, so a run function must return its outcome in the
        // CommandResult. What it adds to the report's lines and data is kept.
        report.outcome = result.outcome;
        noAnswer = result.NoAnswer();
        report.messages << ui.texts;
        // Questions are repeated only when the command ended having done nothing. After any other
        // outcome the hint to add --yes would mislead.
        if (report.outcome == CommandOutcome::kNothing)
            for (const QString& question : ui.questions)
                report.messages << TextOf("Confirm", "%1 (not confirmed: add --yes to confirm)")
                                       .Arg(question)
                                       .Kind("not-confirmed");
    }
    AddFailureHints(context, port, name, baud, noAnswer, report);
    return report;
}

// A whole number from `text` within low..high, or a usage error.
bool Number(const QString& text, int low, int high, const Text& what, int& value,
            Report& report) {
    // toInt clears ok for empty text, for text that is not a whole decimal number and for one too
    // large for int, so all of these end in the same usage error as a number out of range.
    bool ok = false;
    // Written even when the check fails: "4" for a range of 0 to 3 leaves 4 here and returns
    // false. Callers must not use value after false.
    value = text.toInt(&ok);
    if (ok && value >= low && value <= high) return true;
    report.RefuseUsage(
        TextOf("Usage", "%1 runs from %2 to %3: %4").Arg(what).Arg(low).Arg(high).Arg(text).Kind("out-of-range"));
    return false;
}


// A name with a tab or a line break would break the rows apart.
QString Escaped(QString name) {
    // The backslash has to go first, or the ones added for tabs and line breaks would be doubled
    // as well. This order also keeps the result unambiguous: a real tab becomes one backslash and
    // t, while a backslash and t already in the name become two backslashes and t.
    return name.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

}  // namespace

// Does not go through OnModule, since finding the rate is the command itself. The port settings
// therefore carry a rate of 0, and context.baud is not consulted.
Report RunDetect(CliContext& context, const QCommandLineParser&) {
    Report report;
    QtSerialPort port(context.appDir);
    Uart uart(port);
    CliUi ui(false);
    report.outcome = DetectBaudCommand(ui, uart, {Caption::kBtnUartSearch, {context.ports.first(), 0}},
                                       [&report](int index) {
                                           // The callback receives an index into kModuleBaudRates,
                                           // not a rate, so it is looked up before it is shown.
                                           const int baud = kModuleBaudRates[index];
                                           report.lines << QString::number(baud);
                                           report.data.insert(QStringLiteral("baud"), baud);
                                       })
                         .outcome;
    report.messages << ui.texts;
    if (report.outcome == CommandOutcome::kPortFailure)
        AddPortOpenError(port, context.appDir, context.ports.first(), report.messages, report.data);
    return report;
}

Report RunDir(CliContext& context, const QCommandLineParser&) {
    // The window's question is about replacing its list; here there is nothing to replace.
    return OnModule(context, true, [](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        Directory directory;
        const CommandResult result =
            ReadDirectoryCommand(ui, uart, directory, {Caption::kBtnUartInfo, port});
        QJsonArray entries;
        // Slot numbers start at 1 and include kSlotCount. The loop does not look at result first,
        // so rows that the directory holds are listed whatever the outcome; the returned result
        // tells whether the reading succeeded.
        for (int number = 1; number <= kSlotCount; ++number) {
            const DirectoryRow& row = directory.Row(number);
            if (row.IsEmpty()) continue;
            // Only the tab-separated line needs the escaped name. The JSON entry takes the name as
            // it is, because the JSON writer does its own escaping.
            report.lines << QStringLiteral("%1\t%2\t%3").arg(number).arg(Escaped(row.NameText())).arg(row.pages);
            entries.append(QJsonObject{{QStringLiteral("number"), number},
                                       {QStringLiteral("name"), row.NameText()},
                                       {QStringLiteral("pages"), row.pages}});
        }
        // Inserted outside the loop, so that an empty module still gives an empty array and a
        // count.
        report.data.insert(QStringLiteral("files"), entries);
        report.data.insert(QStringLiteral("count"), directory.FileCount());
        return result;
    });
}

namespace {

// play's and frame play's options and file numbers; false with a usage error in the report.
bool ReadPlayRequest(const QCommandLineParser& parser, const QStringList& numbers,
                     const Text& refusal, PlayRequest& request, Report& report) {
    // The upper limit also protects request.files, which is indexed by position in the last loop.
    if (numbers.isEmpty() || numbers.size() > kPlaySlots) {
        report.RefuseUsage(refusal);
        return false;
    }
    int value = 0;
    if (!Number(parser.value(QStringLiteral("volume")), 0, 3, QStringLiteral("--volume"), value, report))
        return false;
    // The range just checked makes the narrowing to a byte lossless; the same holds for repeat (up
    // to 10) and interval (up to 255).
    request.volume = static_cast<uint8_t>(value);
    if (!Number(parser.value(QStringLiteral("repeat")), 0, 10, QStringLiteral("--repeat"), value, report))
        return false;
    request.repeat = static_cast<uint8_t>(value);
    if (!Number(parser.value(QStringLiteral("interval")), 0, 255, QStringLiteral("--interval"), value,
                report))
        return false;
    request.interval = static_cast<uint8_t>(value);
    // Fills every position first, so those after the last number given hold kPlayNothing. With
    // numbers 5 and 9, files[0] is 5, files[1] is 9 and the rest stay filled.
    request.files.fill(kPlayNothing);
    for (int i = 0; i < numbers.size(); ++i) {
        // Order and repeats are kept as typed. The cast below relies on kSlotCount fitting in a
        // byte.
        if (!Number(numbers[i], 1, kSlotCount, TextOf("Usage", "a file number"), value, report))
            return false;
        request.files[i] = static_cast<uint8_t>(value);
    }
    return true;
}

}  // namespace

Report RunPlay(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    PlayRequest request;
    // The request is checked in full before OnModule touches the port, so a usage error never
    // reaches the module.
    if (!ReadPlayRequest(parser, parser.positionalArguments(),
                         TextOf("Usage", "play needs one to eight file numbers").Kind("wrong-arguments"), request,
                         report))
        return report;
    // Capturing request by reference is enough, because OnModule calls the function before it
    // returns.
    return OnModule(context, false, [&request](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        return PlayCommand(ui, uart, request, {Caption::kBtnUartPlay, port});
    });
}

Report RunFrame(CliContext&, const QCommandLineParser& parser) {
    Report report;
    QStringList arguments = parser.positionalArguments();
    // The empty check must come first, as takeFirst needs an element. It also removes the word
    // "play", so that "frame play 3 7" leaves just 3 and 7 for ReadPlayRequest.
    if (arguments.isEmpty() || arguments.takeFirst() != QLatin1String("play")) {
        report.RefuseUsage(TextOf("Usage", "frame needs the frame to build: play").Kind("wrong-arguments"));
        return report;
    }
    PlayRequest request;
    if (!ReadPlayRequest(parser, arguments,
                         TextOf("Usage", "frame play needs one to eight file numbers").Kind("wrong-arguments"),
                         request, report))
        return report;
    const PlayFrame frame = PlayRequestFrame(request);
    QStringList hex, array;
    QJsonArray bytes;
    for (const uint8_t byte : frame) {
        // Two digits, padded with a zero: 10 becomes 0A. The upper-casing is done before the 0x
        // prefix is added, which keeps the x small: 0x0A.
        hex << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        array << QStringLiteral("0x") + hex.last();
        bytes.append(byte);
    }
    report.lines << hex.join(QLatin1Char(' '))
                 << QStringLiteral("const unsigned char play_frame[%1] = {%2};")
                        .arg(kPlayFrameLength)
                        .arg(array.join(QStringLiteral(", ")));
    report.data.insert(QStringLiteral("hex"), hex.join(QLatin1Char(' ')));
    report.data.insert(QStringLiteral("bytes"), bytes);
    return report;
}

Report RunDelete(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    int number = 0;
    if (!Number(parser.positionalArguments().first(), 1, kSlotCount, TextOf("Usage", "a file number"), number, report))
        return report;
    return OnModule(context, false, [number](CliUi& ui, Uart& uart, const PortSettings& port, Report&) {
        // The module agrees to delete a number it does not hold: ask first, so that a wrong
        // number is not reported as done.
        const DeviceCommand command{Caption::kBtnUartDelete, port};
        // Three ways out: a communication failure, a number the module does not hold, or an empty
        // result when neither applies. Only a result that passes GoesOn below leads to the delete.
        const CommandResult held = OnPort(uart, port, [&]() -> CommandResult {
            const DirEntryResult found = DeviceReadDirEntry(uart, number);
            if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure, uart);
            if (found.outcome == DirEntryResult::kNoEntry)
                return {CommandOutcome::kNothing,
                        TextOf("Delete", "%1 failed: the module holds no file number %2")
                            .Arg(number)
                            .Kind("no-such-file")};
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
                                          report.lines << Say(FreeBlocksText(info)) << Say(FileCountText(info));
                                          report.data.insert(QStringLiteral("fileCount"), info.fileCount);
                                          report.data.insert(QStringLiteral("freeBlocks"), info.freeBlocks);
                                      });
    });
}

Report RunIndex(CliContext& context, const QCommandLineParser& parser) {
    // The default path is the two parts joined as they stand, so the separator has to be part of
    // one of them.
    const QString path = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                             : context.appDir + IndexText::kFileName;
    return OnModule(context, false, [&](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        // Recorded before the command runs, so the path is in the data even when the dump fails,
        // though not when no rate was found.
        report.data.insert(QStringLiteral("file"), path);
        return DumpIndexTableCommand(ui, uart, path, {Caption::kBtnUartDirFat, port},
                                     parser.isSet(QStringLiteral("out")) ? path : QString());
    });
}

Report RunSetBaud(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList rates = parser.positionalArguments();
    // target is an index into the rates, not a rate. Text that is not a number becomes 0 in toInt,
    // so its refusal depends on BaudRateIndex giving a negative index for 0.
    const int target = rates.size() == 1 ? BaudRateIndex(rates[0].toInt()) : -1;
    if (target < 0) {
        report.RefuseUsage(TextOf("Usage", "set-baud needs one rate: %1 or %2")
                               .Arg(BaudRatesText(false))
                               .Arg(LastBaudRateText())
                               .Kind("bad-rate"));
        return report;
    }
    return OnModule(context, false, [target](CliUi& ui, Uart& uart, const PortSettings& port, Report& report) {
        // Two rates are in play: port.baud is the one used to reach the module now, target the one
        // to change to. The data gets the rate that the callback reports, not the one asked for.
        return SetBaudCommand(ui, uart, {Caption::kBtnBaudSetup, port}, target, [&report](int index) {
            report.data.insert(QStringLiteral("baud"), kModuleBaudRates[index]);
        });
    });
}
