// download: the same images into one module or into several at once, one worker per port.
#include <QJsonArray>
#include <vector>

#include "AudioImage.h"
#include "Captions.h"
#include "CliDownload.h"
#include "CliUi.h"
#include "QtSerialPort.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "WorkerGroup.h"

namespace {

// The slots a download sends: from --list, or from the --slot pairs. Fails with the message of
// the first image that is not valid.
bool DownloadSlots(const CliContext& context, const QCommandLineParser& parser, SlotList& slots,
                   Report& report) {
    const bool fromList = parser.isSet(QStringLiteral("list"));
    // True when both sources are given or neither is: with --list and slots it compares true with
    // true, with neither false with false. Exactly one source gets past.
    if (fromList == !context.slots.empty()) {
        report.RefuseUsage(TextOf("Usage", "download needs either --list or --slot").Kind("wrong-arguments"));
        return false;
    }
    if (fromList) return LoadDownloadList(parser.value(QStringLiteral("list")), slots, report);
    bool good = true;
    // The loop goes on after an image that fails, so each failure adds its message; the outcome
    // left in the report is that of the last one.
    for (const auto& [slot, image] : context.slots) {
        const CommandResult assigned = AssignImageToSlot(slots, slot, image);
        if (assigned.GoesOn()) continue;
        report.messages << assigned.text;
        report.outcome = assigned.outcome;
        good = false;
    }
    return good;
}

}  // namespace

bool LoadDownloadList(const QString& path, SlotList& slots, Report& report) {
    CliUi ui(false);
    bool good = LoadSlotList(ui, slots, path);
    // Passed on even when the load succeeded, so its remarks on a usable list are not lost.
    report.messages << ui.texts;
    // Tested only after a good load, so a list that failed to load does not also get the message
    // about having no image.
    if (good && slots.FilledCount() == 0) {
        report.messages << DownloadText::kNoImage.WithCaption(Caption::kFileDownloadAll);
        good = false;
    }
    if (!good) report.outcome = CommandOutcome::kFileFailure;
    return good;
}

Report RunDownload(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    SlotList slots;
    if (!DownloadSlots(context, parser, slots, report)) return report;
    // LoadDownloadList has already turned away an empty list, so this guards the --slot way in.
    if (slots.FilledCount() == 0) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << DownloadText::kNoImage.WithCaption(Caption::kFileDownloadAll);
        return report;
    }
    // One job serves all the workers by reference, so it must outlive them and stay unchanged
    // while they run.
    const ModuleJob job{slots, parser.isSet(QStringLiteral("rapid")), parser.isSet(QStringLiteral("verify")),
                        context.stop, context.baud, context.yes};
    ProgressBoard board;
    // Sized before any worker starts and not resized after, since the workers refer to its
    // elements while they run.
    std::vector<PortRun> runs(static_cast<size_t>(context.ports.size()));
    std::vector<QJsonObject> details(runs.size());  // each port's own words for a failed open
    {
        WorkerGroup workers;
        for (int i = 0; i < context.ports.size(); ++i) {
            runs[i].port = context.ports[i];
            // The index is captured by value because the loop moves on while the worker runs. Each
            // worker touches only its own element of runs and details, so those need no lock; the
            // board is shared by them all.
            workers.Start([&, i] {
                CliUi screen(context.yes, &board, runs[i].port);
                QtSerialPort port(context.appDir);
                ProgramModule(job, runs[i], port, 0, &screen);
                // Done inside the worker because the port object, which is asked about the failed
                // open, ends with it.
                if (runs[i].outcome == CommandOutcome::kPortFailure)
                    AddPortOpenError(port, context.appDir, runs[i].port, runs[i].messages, details[i]);
            });
        }
        workers.Join();  // a run that threw is not taken for a success
    }  // every module's run has ended
    board.Finish();

    QJsonArray ports;
    const bool several = runs.size() > 1;
    for (size_t i = 0; i < runs.size(); ++i) {
        const PortRun& run = runs[i];
        // Folded in the order the ports were given, not the order in which the runs ended.
        report.outcome = FirstFailure(report.outcome, run.outcome);
        for (const Text& message : run.messages)
            report.messages << (several ? TextOf("Download", "%1: %2").Arg(run.port).Arg(message) : message);
        QJsonObject port = details[i];
        port.insert(QStringLiteral("port"), run.port);
        port.insert(QStringLiteral("outcome"), OutcomeName(run.outcome));
        port.insert(QStringLiteral("messages"), QJsonArray::fromStringList(Say(run.messages)));
        // The reason's kind is preferred to that of the messages, and a kind already set by the
        // failed open is kept over both. With none of them the key is absent.
        const char* kind = run.reason.KindName() ? run.reason.KindName() : run.messages.KindName();
        if (kind && !port.contains(QStringLiteral("kind")))
            port.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        ports.append(port);
    }
    if (several) {
        int succeeded = 0;
        for (const PortRun& run : runs) succeeded += run.outcome == CommandOutcome::kSuccess;
        // The total is the first argument: three ports with two successes read \"Modules written:
        // 2 of 3\".
        report.lines << Say(TextOf("Download", "Modules written: %2 of %1")
                                .Arg(static_cast<int>(runs.size()))
                                .Arg(succeeded));
        // A run that failed without giving a reason is listed with the name of its outcome
        // instead.
        for (const PortRun& run : runs)
            if (run.outcome != CommandOutcome::kSuccess)
                report.lines << Say(TextOf("Download", "Not written to %1: %2")
                                        .Arg(run.port)
                                        .Arg(run.reason.IsEmpty() ? Text(OutcomeName(run.outcome)) : run.reason));
    }
    report.interrupted = context.stop.StopRequested();
    report.data.insert(QStringLiteral("ports"), ports);
    return report;
}

