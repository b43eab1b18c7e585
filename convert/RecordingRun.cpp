#include "RecordingRun.h"

#include <QSet>

#include "ImageName.h"
#include "RecordingImport.h"
#include "SlotList.h"
#include "SlotRun.h"
#include "Ui.h"

namespace {

constexpr int kStepsPerFile = 100;

// Offers the file already chosen to the single-file import instead of a second dialog.
class ChosenFileUi : public ForwardingUi {
public:
    ChosenFileUi(Ui& ui, const QString& path) : ForwardingUi(ui), path_(path) {}
    QString ChooseOpenFile(const FileDialogRequest&) override { return path_; }

private:
    QString path_;
};

// One file's conversion inside the run: its progress is a stretch of the run's one bar, and
// the question about replacing its image was answered for all at the start; the run's one
// message says how it went.
class RunFileUi : public ForwardingUi {
public:
    RunFileUi(Ui& ui, int index, bool replaceImages)
        : ForwardingUi(ui), base_(index * kStepsPerFile), replace_(replaceImages) {}
    void ShowMessage(const Text&) override {}
    bool AskOkCancel(const Text&) override { return replace_; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return QString(); }
    QString ChooseSaveFile(const FileDialogRequest&) override { return QString(); }
    QStringList ChooseOpenFiles(const FileDialogRequest&) override { return {}; }
    void BeginLongOperation(int steps) override { steps_ = steps > 0 ? steps : 1; }
    void BeginStoppableOperation(int steps, const StopSource&) override { BeginLongOperation(steps); }
    void ShowProgress(int position) override {
        Inner().ShowProgress(base_ + static_cast<int>(qint64(position) * kStepsPerFile / steps_));
    }
    void EndLongOperation() override {}

private:
    int base_;
    bool replace_;
    int steps_ = 1;
};

int FilledIn(const SlotList& slots, int first, int count) {
    int filled = 0;
    for (int slot = first; slot < first + count; ++slot) filled += slots.Slot(slot).IsEmpty() ? 0 : 1;
    return filled;
}

// Images in `folder` the run would write over.
int ExistingImages(const QStringList& paths, const QString& folder) {
    int existing = 0;
    for (const QString& path : paths) existing += QFileInfo::exists(folder + ImageNameFor(path)) ? 1 : 0;
    return existing;
}

struct RunTally {
    int imported = 0;
    int warnings = 0;  // lines of the files' warnings
};

// Converts one file of the run and puts it into its slot; the line saying how that went.
Text ImportOne(Ui& ui, SlotList& slots, const QString& folder, const QString& path, int slot, int index,
               const RecordingOptions& settings, bool replaceImages, const StopToken& stop, QSet<QString>& taken,
               RunTally& tally) {
    const auto failed = [slot](const Text& why) {
        return TextOf("RecordingRun", "File number %1 unchanged: %2").Arg(slot).Arg(why);
    };
    const QString image = ImageNameFor(path);
    // Two recordings of one base name would end in one image, the later over the earlier.
    if (taken.contains(image))
        return TextOf("RecordingRun", "File number %1 unchanged: same name as an earlier recording (%2), not converted: %3")
            .Arg(slot)
            .Arg(image)
            .Arg(path)
            .Kind("duplicate-name");
    taken.insert(image);
    RunFileUi fileUi(ui, index, replaceImages);
    RecordingReport report;
    RecordingOptions options = settings;
    options.stop = stop;
    const CommandResult result = ConvertRecordingInto(path, folder, options, fileUi, report);
    if (result.outcome == CommandOutcome::kNothing)
        return TextOf("RecordingRun", "File number %1 unchanged: %2 exists, not replaced")
            .Arg(slot)
            .Arg(folder + image)
            .Kind("image-kept");
    if (result.outcome != CommandOutcome::kSuccess) return failed(result.text);
    const CommandResult assigned = AssignImageToSlot(slots, slot, report.image);
    if (!assigned.GoesOn()) return failed(assigned.text);
    ++tally.imported;
    std::vector<Text> lines{TextOf("RecordingRun", "File number %1: %2").Arg(slot).Arg(report.image)};
    // Each file's report under its line, as orvelctl gives it: its gain, loudness and trim, and
    // its warnings, so that a cut file or a clipped one is not lost in the run.
    tally.warnings += static_cast<int>(ConversionWarnings(report, options.level).size());
    for (const Text& line : ConversionLines(report, options.level))
        lines.push_back(TextOf("RecordingRun", "    %1").Arg(line));
    return Text::Lines(lines);
}

}  // namespace

bool ImportRecordingsCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot, const Text& caption,
                             RecordingImportSettings& settings) {
    if (slot == 0) return false;
    const QString start = settings.folder.isEmpty() ? appDir + QStringLiteral("wave") : settings.folder;
    QStringList paths =
        ui.ChooseOpenFiles({ChooseRecordingTitle(caption, slot), start, RecordingImportText::kFilter, QString()});
    if (paths.isEmpty()) return false;
    settings.folder = QFileInfo(paths.first()).absolutePath();
    if (paths.size() == 1) {
        ChosenFileUi chosen(ui, paths.first());
        return ImportAnyRecordingCommand(chosen, slots, appDir, slot, caption, settings.options);
    }
    SortByName(paths);
    const int count = static_cast<int>(paths.size());
    if (!RunFits(slot, count)) {
        ui.ShowMessage(TextOf("RecordingRun", "%1 failed: %2").Arg(caption).Arg(PastLastSlotText(slot, count)));
        return false;
    }
    const int filled = FilledIn(slots, slot, count);
    if (filled > 0 &&
        !ui.AskOkCancel(TextOf("RecordingRun", "File numbers that already have a file: %1. Replace their files?").Arg(filled)))
        return false;
    const QString folder = appDir + QStringLiteral("bin/");
    const int existing = ExistingImages(paths, folder);
    const bool replaceImages =
        existing > 0 &&
        ui.AskOkCancel(TextOf("RecordingRun", "Images of the same names already in the bin folder: %1. Replace them?")
                           .Arg(existing));

    LongOperation operation(ui, count * kStepsPerFile, LongOperation::kStoppable);
    const StopToken stop = operation.Token();
    TextList lines;
    QSet<QString> taken;
    RunTally tally;
    int done = 0;
    // 取消 ends the file in hand, which writes nothing; those finished before it stay.
    while (done < count && !stop.StopRequested()) {
        lines << ImportOne(ui, slots, folder, paths[done], slot + done, done, settings.options, replaceImages, stop,
                           taken, tally);
        ui.ShowProgress(++done * kStepsPerFile);
    }
    operation.End();
    if (done < count) {
        const Text untouched = done + 1 == count
                                   ? Text(QString::number(slot + done))
                                   : TextOf("RecordingRun", "%1 to %2").Arg(slot + done).Arg(slot + count - 1);
        lines << TextOf("RecordingRun", "Cancelled: the other recordings (%1) were not converted; file numbers %2 unchanged")
                     .Arg(count - done)
                     .Arg(untouched)
                     .Kind("cancelled");
    }
    const Text summary =
        tally.warnings > 0
            ? TextOf("RecordingRun", "Recordings imported: %2 of %1, %3 failed, warnings: %4 (under each file)")
                  .Arg(count)
                  .Arg(tally.imported)
                  .Arg(count - tally.imported)
                  .Arg(tally.warnings)
            : TextOf("RecordingRun", "Recordings imported: %2 of %1, %3 failed")
                  .Arg(count)
                  .Arg(tally.imported)
                  .Arg(count - tally.imported);
    lines.insert(lines.begin(), summary);
    ui.ShowMessage(Text::Lines(lines));
    return tally.imported > 0;
}
