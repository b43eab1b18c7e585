// download: the same images into one module or into several at once, one worker per port.
#include <QJsonArray>
#include <QThread>
#include <memory>
#include <vector>

#include "AudioImage.h"
#include "Captions.h"
#include "CliDownload.h"
#include "CliUi.h"
#include "Directory.h"
#include "Download.h"
#include "QtSerialPort.h"
#include "SetRoom.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "Verify.h"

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
    if (fromList) return LoadDownloadList(parser.value(QStringLiteral("list")), slots, report);
    for (const auto& [slot, image] : context.slots) {
        const QString message = AssignImageToSlot(slots, slot, image);
        if (!message.isEmpty()) report.messages << message;
    }
    if (!report.messages.isEmpty()) report.outcome = CommandOutcome::kFileFailure;
    return report.messages.isEmpty();
}

// Which of the slots' numbers the module holds a file of before the download deletes them;
// empty when the module could not be asked (the download will say why).
std::vector<bool> HeldFiles(Uart& uart, const PortSettings& port, const SlotList& slots) {
    std::vector<bool> held(kSlotCount + 1, false);
    const CommandResult asked = OnPort(uart, port, [&]() -> CommandResult {
        for (int number = 1; number <= kSlotCount; ++number) {
            if (slots.Slot(number).IsEmpty()) continue;
            const DirEntryResult found = DeviceReadDirEntry(uart, number);
            if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure);
            held[number] = found.outcome == DirEntryResult::kEntry;
        }
        return {};
    });
    return asked.GoesOn() ? held : std::vector<bool>();
}

// What a download that did not succeed left in the module, for the lines after its message.
QStringList AftermathTexts(const DownloadAftermath& after, const std::vector<bool>& held) {
    QStringList texts;
    if (after.number == 0 || after.stage == DownloadAftermath::kUntouched) return texts;
    const int n = after.number;
    const bool hadFile = held.empty() || held[n];
    if (hadFile)
        texts << (held.empty() ? QStringLiteral("模块中文件序号%1的原有文件（如有）已删除")
                               : QStringLiteral("模块中原有的文件序号%1已删除"))
                     .arg(n);
    if (after.stage == DownloadAftermath::kDeleted && after.beginStatus == kStatusNoSpace)
        texts << QStringLiteral("文件序号%1的音频文件有%2页（空模块可容纳%3页）")
                     .arg(n)
                     .arg(after.pages)
                     .arg(kEmptyModulePages);
    if (after.cleanup == DownloadAftermath::kRemoved)
        texts << QStringLiteral("文件序号%1写入不完整，已从模块删除").arg(n);
    else if (after.cleanup == DownloadAftermath::kIncomplete)
        texts << QStringLiteral("模块中的文件序号%1写入不完整（模块未应答，未能删除）").arg(n);
    return texts;
}

}  // namespace

bool LoadDownloadList(const QString& path, SlotList& slots, Report& report) {
    CliUi ui(false);
    LoadSlotList(ui, slots, path);
    report.messages << ui.messages;
    if (report.messages.isEmpty() && slots.FilledCount() == 0)
        report.messages << Caption::kFileDownloadAll + DownloadText::kNoImage;
    if (!report.messages.isEmpty()) report.outcome = CommandOutcome::kFileFailure;
    return report.messages.isEmpty();
}

void DownloadTo(const CliContext& context, const ModuleJob& job, CliUi& ui, PortRun& run,
                SerialPort& port, int baud) {
    const SlotList& slots = job.slots;
    Uart uart(port);
    if (baud == 0) baud = FindRate(context, uart, run.port, run.messages, run.outcome);
    run.baud = baud;
    if (baud == 0) {
        run.reason = run.messages.value(0);
        return;
    }
    const DownloadMode mode = job.rapid ? DownloadMode::kRapid : DownloadMode::kNormal;
    const bool single = slots.FilledCount() == 1;
    // The menu item the window would use for the same download.
    const QString& caption = job.rapid ? (single ? Caption::kFileRapidSingle : Caption::kFileRapidAll)
                                       : (single ? Caption::kFileDownloadSingle : Caption::kFileDownloadAll);
    // A set that cannot fit would end half way: refused before the first delete.
    if (!single) {
        const CommandResult room = Show(ui, caption, CheckSetRoom(uart, {run.port, baud}, slots));
        if (!room.GoesOn()) {
            run.outcome = room.outcome;
            run.reason = room.text;
            run.messages << ui.messages;
            return;
        }
    }
    const std::vector<bool> held = HeldFiles(uart, {run.port, baud}, slots);
    const DownloadCommand command{caption, {run.port, baud}, mode, job.stop, &run.aftermath};
    int first = 1;
    while (slots.Slot(first).IsEmpty()) ++first;
    const CommandResult result = single ? DownloadSingleCommand(ui, uart, slots, first, command)
                                        : DownloadAllCommand(ui, uart, slots, command);
    run.outcome = result.outcome;
    run.written = result.outcome == CommandOutcome::kSuccess;
    run.messages << ui.messages;
    if (run.outcome != CommandOutcome::kSuccess) {
        run.reason = ui.messages.value(0);
        run.messages << AftermathTexts(run.aftermath, held);
        return;
    }
    if (job.verify) {
        CliUi checkUi(context.yes);
        run.outcome = VerifyDownloadCommand(checkUi, uart, slots, command.port).outcome;
        run.messages << checkUi.messages;
        if (run.outcome != CommandOutcome::kSuccess) run.reason = checkUi.messages.value(0);
    }
}

Report RunDownload(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    SlotList slots;
    if (!DownloadSlots(context, parser, slots, report)) return report;
    if (slots.FilledCount() == 0) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << Caption::kFileDownloadAll + DownloadText::kNoImage;
        return report;
    }
    const ModuleJob job{slots, parser.isSet(QStringLiteral("rapid")),
                        parser.isSet(QStringLiteral("verify")), context.stop};
    ProgressBoard board;
    std::vector<PortRun> runs(static_cast<size_t>(context.ports.size()));
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < context.ports.size(); ++i) {
        runs[i].port = context.ports[i];
        workers.emplace_back(QThread::create(
            [&, i] {
                CliUi ui(context.yes, &board, runs[i].port);
                QtSerialPort port(context.appDir);
                DownloadTo(context, job, ui, runs[i], port);
                if (runs[i].outcome == CommandOutcome::kPortFailure)
                    runs[i].messages << PortOpenErrorText(port, context.appDir, runs[i].port);
            }));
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
        report.lines << QStringLiteral("%1个模块中%2个写入成功").arg(runs.size()).arg(succeeded);
        for (const PortRun& run : runs)
            if (run.outcome != CommandOutcome::kSuccess)
                report.lines << QStringLiteral("未写入%1：%2")
                                    .arg(run.port, run.reason.isEmpty() ? OutcomeName(run.outcome) : run.reason);
    }
    report.interrupted = context.stop && context.stop->load();
    report.data.insert(QStringLiteral("ports"), ports);
    return report;
}

