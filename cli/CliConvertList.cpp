// convert --list --slot: a run of recordings into consecutive slots of a list file.
#include <QFileInfo>
#include <QJsonArray>

#include "CliConvertList.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "SlotRun.h"

namespace {

// The first slot of --slot, or a usage error.
bool FirstSlot(const QCommandLineParser& parser, int& first, Report& report) {
    bool ok = false;
    first = parser.value(QStringLiteral("slot")).toInt(&ok);
    if (ok && first >= 1 && first <= kSlotCount) return true;
    report.RefuseUsage(QStringLiteral("slot numbers run from 1 to 240: ") + parser.value(QStringLiteral("slot")));
    return false;
}

// Sets the slot of each recording converted; a recording that failed leaves its slot as it was.
QJsonArray SetConverted(const QJsonArray& files, int first, SlotList& slots, Report& report) {
    QJsonArray set;
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject file = files[i].toObject();
        if (file.value(QStringLiteral("outcome")).toString() != OutcomeName(CommandOutcome::kSuccess))
            continue;
        // Full paths, as the window keeps them: --out may be relative to here.
        const QString image = QFileInfo(file.value(QStringLiteral("image")).toString()).absoluteFilePath();
        slots.Fill(first + i, image, 0);
        report.messages << TextOf("ConvertList", "File number %1: %2").Arg(first + i).Arg(image);
        set.append(QJsonObject{{QStringLiteral("slot"), first + i}, {QStringLiteral("image"), image}});
    }
    return set;
}

// The window's text for a list file that failed, the file's own reason beside it for --json.
void ListFailure(const SlotListError& error, Report& report) {
    report.outcome = CommandOutcome::kFileFailure;
    report.messages << SlotListErrorText(error);
    if (!error.detail.isEmpty()) report.data.insert(QStringLiteral("detail"), error.detail);
}

}  // namespace

Report RunConvertCommand(CliContext& context, const QCommandLineParser& parser) {
    context.recordings = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("sort"))) SortByName(context.recordings);
    const bool toList = parser.isSet(QStringLiteral("list"));
    if (toList != parser.isSet(QStringLiteral("slot"))) {
        Report report;
        report.RefuseUsage(QStringLiteral("--list and --slot go together"));
        return report;
    }
    if (!toList || context.recordings.isEmpty()) return RunConvert(context, parser);

    // Everything that would refuse the run is said before the first image is written.
    Report report;
    int first = 0;
    if (!FirstSlot(parser, first, report)) return report;
    const int count = static_cast<int>(context.recordings.size());
    if (!RunFits(first, count)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << PastLastSlotText(first, count);
        return report;
    }
    const QString listPath = parser.value(QStringLiteral("list"));
    SlotList slots;
    const SlotListError unreadable = ReadSlotPaths(slots, listPath);
    if (unreadable.Failed()) {
        ListFailure(unreadable, report);
        return report;
    }

    report = RunConvert(context, parser);
    const QJsonArray set = SetConverted(report.data.value(QStringLiteral("files")).toArray(), first, slots, report);
    report.data.insert(QStringLiteral("list"), listPath);
    report.data.insert(QStringLiteral("slots"), set);
    if (set.isEmpty()) return report;
    const SlotListError failed = SaveSlotList(slots, listPath);
    if (failed.Failed()) ListFailure(failed, report);
    return report;
}
