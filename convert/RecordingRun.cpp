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
Text ImportOne(Ui& ui, SlotList& slots, const QString& folder, const QString& path, int slot,
                  int index, bool replaceImages, const StopToken& stop, QSet<QString>& taken,
                  RunTally& tally) {
    const QString failed = QStringLiteral("文件序号%1未改变：").arg(slot);
    const QString image = ImageNameFor(path);
    // Two recordings of one base name would end in one image, the later over the earlier.
    if (taken.contains(image))
        return failed + QStringLiteral("与前面的录音文件同名（%1），未转换：").arg(image) + path;
    taken.insert(image);
    RunFileUi fileUi(ui, index, replaceImages);
    RecordingReport report;
    RecordingOptions options = WindowRecordingOptions();
    options.stop = stop;
    const CommandResult result = ConvertRecordingInto(path, folder, options, fileUi, report);
    if (result.outcome != CommandOutcome::kSuccess)
        return Text::Joined({failed, result.outcome == CommandOutcome::kNothing
                                         ? Text(folder + image + QStringLiteral(" 已存在，未替换"))
                                         : result.text});
    const CommandResult assigned = AssignImageToSlot(slots, slot, report.image);
    if (!assigned.GoesOn()) return Text::Joined({failed, assigned.text});
    ++tally.imported;
    QStringList lines{QStringLiteral("文件序号%1：").arg(slot) + report.image};
    // Each file's warnings under its line: a cut file or a clipped one is not lost in the run.
    const QStringList warnings = ConversionWarnings(report, options.level);
    tally.warnings += static_cast<int>(warnings.size());
    for (const QString& warning : warnings) lines << QStringLiteral("    ") + warning;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

bool ImportRecordingsCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                             const QString& caption) {
    if (slot == 0) return false;
    QStringList paths = ui.ChooseOpenFiles({Text::Joined({caption, QStringLiteral("：文件序号"), QString::number(slot)}),
                                            appDir + QStringLiteral("wave"),
                                            RecordingImportText::kFilter, QString()});
    if (paths.isEmpty()) return false;
    if (paths.size() == 1) {
        ChosenFileUi chosen(ui, paths.first());
        return ImportAnyRecordingCommand(chosen, slots, appDir, slot, caption);
    }
    SortByName(paths);
    const int count = static_cast<int>(paths.size());
    if (!RunFits(slot, count)) {
        ui.ShowMessage(Text::Joined({caption, QStringLiteral("失败："), PastLastSlotText(slot, count)}));
        return false;
    }
    const int filled = FilledIn(slots, slot, count);
    if (filled > 0 && !ui.AskOkCancel(QStringLiteral("替换已有的%1个文件吗？").arg(filled))) return false;
    const QString folder = appDir + QStringLiteral("bin/");
    const int existing = ExistingImages(paths, folder);
    const bool replaceImages =
        existing > 0 &&
        ui.AskOkCancel(QStringLiteral("bin文件夹中已有%1个同名的音频文件，替换吗？").arg(existing));

    LongOperation operation(ui, count * kStepsPerFile, LongOperation::kStoppable);
    const StopToken stop = operation.Token();
    TextList lines;
    QSet<QString> taken;
    RunTally tally;
    int done = 0;
    // 取消 ends the file in hand, which writes nothing; those finished before it stay.
    while (done < count && !stop.StopRequested()) {
        lines << ImportOne(ui, slots, folder, paths[done], slot + done, done, replaceImages, stop, taken, tally);
        ui.ShowProgress(++done * kStepsPerFile);
    }
    operation.End();
    if (done < count) {
        const QString untouched = done + 1 == count
                                      ? QString::number(slot + done)
                                      : QStringLiteral("%1至%2").arg(slot + done).arg(slot + count - 1);
        lines << QStringLiteral("已取消，其余%1个录音文件未转换，文件序号%2未改变").arg(count - done).arg(untouched);
    }
    QString summary =
        QStringLiteral("导入%1个录音文件：成功%2个，失败%3个").arg(count).arg(tally.imported).arg(count - tally.imported);
    if (tally.warnings > 0) summary += QStringLiteral("，警告%1条（见各文件下）").arg(tally.warnings);
    lines.insert(lines.begin(), summary);
    ui.ShowMessage(Text::Lines(lines));
    return tally.imported > 0;
}
