// download: the same images into one module or into several at once, one worker per port.
#include <QJsonArray>
#include <QThread>
#include <memory>
#include <vector>

#include "Captions.h"
#include "CliCommands.h"
#include "CliUi.h"
#include "Download.h"
#include "QtSerialPort.h"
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
    // The menu item the window would use for the same download.
    const QString& caption = rapid ? (single ? Caption::kFileRapidSingle : Caption::kFileRapidAll)
                                   : (single ? Caption::kFileDownloadSingle : Caption::kFileDownloadAll);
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
        report.messages << Caption::kFileDownloadAll + DownloadText::kNoImage;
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

