#include "RecordingImport.h"

#include <QSaveFile>
#include <cmath>
#include <vector>

#include "AudioImage.h"
#include "BlockPipeline.h"
#include "DecodedLevel.h"
#include "ImageWriter.h"
#include "Files.h"
#include "SlotList.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

namespace RText = RecordingImportText;

constexpr int kProgressSteps = 100;
constexpr int kMaxEncodePasses = 3;

CommandResult FileFailure(const QString& text, const QString& detail = QString()) {
    CommandResult result{CommandOutcome::kFileFailure, text};
    result.detail = detail;
    return result;
}

// The image could not be written: the import's text, and the file's own reason beside it.
CommandResult WriteFailure(const QString& text, const QSaveFile& image) {
    return FileFailure(text, image.errorString());
}

// Why the reading ended early, the reason in the user's words where it is a common one. A sink
// that stopped because its output failed is reported by the pass, which knows the file.
CommandResult RecordingFailure(const RecordingResult& read, const RecordingSource& source,
                               const QString& path) {
    const QString reason = CommonReason(read, source);
    const QString why = reason.isEmpty() ? QString() : QStringLiteral("（") + reason + QStringLiteral("）");
    switch (read.error) {
    case RecordingError::kMissing: return FileFailure(RText::kMissing + path);
    case RecordingError::kNoPermission: return FileFailure(RText::kNoPermission + path);
    case RecordingError::kNotAFile: return FileFailure(RText::kNotAFile + path);
    case RecordingError::kUnreadable: return FileFailure(RText::kUnreadable + path + why, read.detail);
    case RecordingError::kNoAudio: return FileFailure(RText::kNoAudio + path);
    case RecordingError::kNoConverter: return FileFailure(RText::kNoConverter + path, read.detail);
    case RecordingError::kStopped:
        return FileFailure((read.stop == SinkStop::kInterrupted ? RText::kInterrupted : RText::kTooLong) + path);
    case RecordingError::kReadFailed:
    case RecordingError::kNone: break;
    }
    return FileFailure(RText::kReadFailed + path + why, read.detail);
}

bool Stopped(const RecordingOptions& options) {
    return options.stop && options.stop->load();
}

// The bar over one or two passes through the recording, moved only when its figure changes.
class PassProgress {
public:
    PassProgress(Ui& ui, int passes) : ui_(ui), passes_(passes) {}
    void StartPass(int pass) { pass_ = pass; }
    // One more pass than planned: the bar waits until this one reaches it.
    void AddPass() { pass_ = passes_++; }
    void operator()(double done) {
        ui_.KeepServed();
        const int position = static_cast<int>((pass_ + done) * kProgressSteps / passes_);
        if (position > position_ && position < kProgressSteps) ui_.ShowProgress(position_ = position);
    }

private:
    Ui& ui_;
    int passes_;
    int pass_ = 0;
    int position_ = 0;
};

// The sink of a pass: hands the samples on, and stops when the work failed, at the most an
// image holds, or when the user asks.
SampleSink PassSink(BlockPipeline& pipeline, const RecordingOptions& options) {
    return [&pipeline, &options](const float* samples, size_t count) {
        // Asked before handing the block on, which may wait for the worker's block in hand.
        if (Stopped(options)) return SinkStop::kInterrupted;
        if (!pipeline.Add(samples, count)) return SinkStop::kWriteFailed;
        if (pipeline.Samples() > kMaxRecordingSamples) return SinkStop::kTooLong;
        return SinkStop::kGoOn;
    };
}

// The first pass when levelling or trimming: loudness, peak, length and the silent ends,
// before anything is written.
CommandResult Measure(const QString& path, const RecordingOptions& options, RecordingReport& report,
                      PassProgress& progress, LevelMeasure& measure, TrimRange& keep) {
    LoudnessMeter meter(kSampleRate);
    SampleConditioner conditioner(kSampleRate, options.removeDc);
    SilenceFinder silence(kSampleRate);
    std::vector<float> clean;
    BlockPipeline pipeline([&](const std::vector<float>& block) {
        clean = block;
        conditioner.Process(clean);
        meter.Add(clean.data(), clean.size());
        silence.Add(clean.data(), clean.size());
        return true;
    });
    const RecordingResult read =
        ReadRecording(path, report.source, PassSink(pipeline, options), [&](double done) { progress(done); });
    pipeline.Finish();
    measure = meter.Result();
    // Counted in the recording's own samples by the reader; the guard after the resampler adds
    // what only it finds.
    measure.nonNumbers = read.nonNumbers + conditioner.NonNumbers();
    keep = silence.Result(kSilenceFloorDb);
    if (read.error != RecordingError::kNone) return RecordingFailure(read, report.source, path);
    if (measure.samples == 0) return FileFailure(RText::kNoSamples + path);
    // Between the passes: the second would take as long again.
    if (Stopped(options)) return FileFailure(RText::kInterrupted + path);
    return {};
}

// The pass that writes, from the start of the image: the samples treated as in the first
// pass, cut to `keep` (all when null), levelled and encoded; what the module will play for
// them is measured on the way.
CommandResult Encode(const QString& path, const RecordingOptions& options, QSaveFile& image,
                     double gain, const TrimRange* keep, RecordingReport& report, PassProgress& progress) {
    DecodedMeter played(kSampleRate);
    ImageWriter writer(image, report.encoder, &played);
    if (!image.seek(0) || !writer.Begin()) return WriteFailure(WavImportText::kWriteFailed, image);
    SampleConditioner conditioner(kSampleRate, options.removeDc, keep);
    qint64 kept = 0;
    std::vector<float> levelled;
    BlockPipeline pipeline([&](const std::vector<float>& block) {
        // Once stopped, the blocks still queued are not encoded: the image is thrown away.
        if (Stopped(options)) return true;
        levelled = block;
        conditioner.Process(levelled);
        for (float& v : levelled) v = static_cast<float>(v * gain);
        kept += static_cast<qint64>(levelled.size());
        return writer.Add(levelled.data(), levelled.size());
    });
    const RecordingResult read =
        ReadRecording(path, report.source, PassSink(pipeline, options), [&](double done) { progress(done); });
    const bool written = pipeline.Finish() && read.stop != SinkStop::kWriteFailed;
    if (read.error != RecordingError::kNone && read.error != RecordingError::kStopped)
        return RecordingFailure(read, report.source, path);
    if (!written) return WriteFailure(WavImportText::kWriteFailed, image);
    if (read.error != RecordingError::kNone) return RecordingFailure(read, report.source, path);
    // Stopped after the last block was read: the blocks left out make the image incomplete.
    if (Stopped(options)) return FileFailure(RText::kInterrupted + path);
    if (kept == 0) return FileFailure(RText::kNoSamples + path);
    if (!writer.Finish(ImageNameFor(path))) return WriteFailure(WavImportText::kWriteFailed, image);
    const LevelMeasure result = played.Result();
    report.samples = kept;
    report.loudness = result.loudness;
    report.peakDb = GainToDb(result.peak);
    report.clipped = played.Clipped();
    report.levelling.nonNumbers = read.nonNumbers + conditioner.NonNumbers();
    report.levelling.dcOffset = options.removeDc ? conditioner.Offset() : 0;
    report.skippedPackets = read.skippedPackets;
    report.endedEarly = read.endedEarly;
    return {};
}

QString Signed(double value) {
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 1);
}

QString Level(double value, const QString& unit) {
    if (std::isnan(value)) return QStringLiteral("无法测量");
    return std::isfinite(value) ? QString::number(value, 'f', 1) + unit : QStringLiteral("静音");
}

}  // namespace

CommandResult ConvertRecordingInto(const QString& path, const QString& imageFolder,
                                   const RecordingOptions& options, Ui& ui, RecordingReport& report) {
    report = RecordingReport{};
    report.encoder = options.encoder;
    const RecordingResult probe = ProbeRecording(path, report.source);
    if (probe.error != RecordingError::kNone) return RecordingFailure(probe, report.source, path);
    // Said before the question, when the container already knows.
    if (report.source.EstimatedSamples() > kMaxRecordingSamples) return FileFailure(RText::kTooLong + path);

    const QString imageName = ImageNameFor(path);
    report.image = imageFolder + imageName;
    if (!AskToReplace(ui, report.image)) return {CommandOutcome::kNothing, QString()};

    const bool levelling = options.level.mode != LevelRequest::Mode::kNone;
    const bool measuring = levelling || options.trim;
    PassProgress progress(ui, measuring ? 2 : 1);
    ui.BeginLongOperation(kProgressSteps);
    auto failed = [&ui](const CommandResult& result) {
        ui.EndLongOperation();
        return result;
    };
    LevelReport& level = report.levelling;
    level.maxGainDb = options.level.maxGain;
    TrimRange keep;
    if (measuring) {
        LevelMeasure measure;
        const CommandResult measured = Measure(path, options, report, progress, measure, keep);
        if (!measured.GoesOn()) return failed(measured);
        if (options.trim) {
            if (keep.Empty()) return failed(FileFailure(RText::kAllSilence + path));
            level.trimmed = true;
            level.trimmedStart = keep.start / double(kSampleRate);
            level.trimmedEnd = (measure.samples - keep.end) / double(kSampleRate);
        }
        level.decision = ChooseLevel(options.level, measure);
        progress.StartPass(1);
    }

    // Written under a temporary name and renamed when complete: a failure leaves the old image.
    QSaveFile image(report.image);
    if (!image.open(QIODevice::WriteOnly)) return failed(WriteFailure(WavImportText::kCreateFailed, image));
    // The ceiling holds on what the module plays: when the decoded peak goes over, the gain is
    // lowered by the excess and the image written again.
    for (level.encodePasses = 1;; ++level.encodePasses) {
        report.gainDb = level.decision.gainDb;
        const CommandResult encoded = Encode(path, options, image, DbToGain(report.gainDb),
                                             options.trim ? &keep : nullptr, report, progress);
        if (!encoded.GoesOn()) {
            image.cancelWriting();
            return failed(encoded);
        }
        const double excess = PlayedPeakExcessDb(report.peakDb, options.level.peak);
        if (!levelling || level.decision.silence || excess == 0 || level.encodePasses == kMaxEncodePasses)
            break;
        // Each pass lowers further: the decoder's overshoot does not always shrink with the gain.
        LowerGain(level.decision, excess * level.encodePasses, options.level);
        progress.AddPass();
    }
    if (!FlushAndCommit(image)) return failed(WriteFailure(WavImportText::kWriteFailed, image));
    ui.ShowProgress(kProgressSteps);
    ui.EndLongOperation();
    return {CommandOutcome::kSuccess, RText::kSuccess};
}

QString DescribeConversion(const RecordingReport& report, const LevelRequest& request) {
    const RecordingSource& s = report.source;
    const QString channels = s.channels == 1   ? QStringLiteral("单声道")
                             : s.channels == 2 ? QStringLiteral("立体声")
                                               : QStringLiteral("%1声道").arg(s.channels);
    QStringList lines;
    lines << QStringLiteral("格式：%1，%2Hz，%3，%4秒 → %5Hz单声道")
                 .arg(s.codec)
                 .arg(s.rate)
                 .arg(channels)
                 .arg(QString::number(report.samples / double(kSampleRate), 'f', 1))
                 .arg(kSampleRate);
    lines << QStringLiteral("增益：%1dB（响度%2，峰值%3）")
                 .arg(Signed(report.gainDb), Level(report.loudness, QStringLiteral("LUFS")),
                      Level(report.peakDb, QStringLiteral("dBFS")));
    if (report.clipped > 0) lines << QStringLiteral("削波采样：%1个").arg(report.clipped);
    lines << DescribeLevelling(report.levelling, request, report.loudness);
    if (report.skippedPackets > 0)
        lines << QStringLiteral("警告：跳过%1个无法解码的数据包").arg(report.skippedPackets);
    if (report.endedEarly) {
        QString ending = QStringLiteral("警告：录音文件不完整，在%1秒处提前结束，只转换了到此为止的部分")
                             .arg(QString::number(report.samples / double(kSampleRate), 'f', 1));
        if (s.secondsStated)
            ending += QStringLiteral("（文件应有%1秒）").arg(QString::number(s.seconds, 'f', 1));
        lines << ending;
    }
    lines << (report.encoder == AdpcmEncoderKind::kSearch ? QStringLiteral("编码：搜索编码器")
                                                          : QStringLiteral("编码：标准编码器"));
    return lines.join(QLatin1Char('\n'));
}

RecordingOptions WindowRecordingOptions() {
    RecordingOptions options;
    options.level.mode = LevelRequest::Mode::kLoudness;
    options.encoder = AdpcmEncoderKind::kSearch;
    options.trim = true;
    return options;
}

namespace {

// The conversion's progress offered with 取消, which sets `stop`.
class StoppableUi : public Ui {
public:
    StoppableUi(Ui& ui, std::atomic<bool>& stop) : ui_(ui), stop_(stop) {}
    void ShowMessage(const QString& text) override { ui_.ShowMessage(text); }
    bool AskOkCancel(const QString& text) override { return ui_.AskOkCancel(text); }
    QString ChooseOpenFile(const FileDialogRequest& request) override { return ui_.ChooseOpenFile(request); }
    QString ChooseSaveFile(const FileDialogRequest& request) override { return ui_.ChooseSaveFile(request); }
    void BeginLongOperation(int steps) override { ui_.BeginStoppableOperation(steps, stop_); }
    void ShowProgress(int position) override { ui_.ShowProgress(position); }
    void EndLongOperation() override { ui_.EndLongOperation(); }
    void KeepServed() override { ui_.KeepServed(); }

private:
    Ui& ui_;
    std::atomic<bool>& stop_;
};

}  // namespace

bool ImportAnyRecordingCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                               const QString& caption) {
    if (slot == 0) return false;
    const QString path = ui.ChooseOpenFile({caption + QStringLiteral("：文件序号") + QString::number(slot),
                                            appDir + QStringLiteral("wave"), RText::kFilter, QString()});
    if (path.isEmpty()) return false;
    RecordingReport report;
    std::atomic<bool> stop{false};
    RecordingOptions options = WindowRecordingOptions();
    options.stop = &stop;
    StoppableUi stoppable(ui, stop);
    const CommandResult result =
        ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), options, stoppable, report);
    if (result.outcome != CommandOutcome::kSuccess) {
        Show(ui, QString(), result);
        return false;
    }
    const CommandResult assigned = AssignImageToSlot(slots, slot, report.image);
    ui.ShowMessage(assigned.GoesOn() ? result.text + QLatin1Char('\n') + DescribeConversion(report, options.level) +
                                           QStringLiteral("\n文件序号%1：").arg(slot) + report.image
                                     : assigned.text);
    return assigned.GoesOn();
}
