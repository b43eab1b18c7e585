#include "RecordingImport.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AdpcmSearch.h"
#include "AudioImage.h"
#include "BlockPipeline.h"
#include "DecodedLevel.h"
#include "ImageWriter.h"
#include "Files.h"
#include "PeakHold.h"
#include "SlotList.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

namespace RText = RecordingImportText;

constexpr int kProgressSteps = 100;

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

// The bar over the steps of a conversion, each given its share; moved only when its figure
// changes.
class Progress {
public:
    explicit Progress(Ui& ui) : ui_(ui) {}
    void Step(double from, double to) {
        from_ = from;
        to_ = to;
    }
    void operator()(double done) {
        ui_.KeepServed();
        const int position = static_cast<int>((from_ + done * (to_ - from_)) * kProgressSteps);
        if (position > position_ && position < kProgressSteps) ui_.ShowProgress(position_ = position);
    }

private:
    Ui& ui_;
    double from_ = 0;
    double to_ = 1;
    int position_ = 0;
};

// The recording read once, treated (non-numbers zeroed, DC removed) and kept in memory: at
// most an image's worth of 16 kHz samples.
struct ReadIn {
    std::vector<float> samples;
    LevelMeasure measure;
    TrimRange keep;
};

// Reads the recording into `in`, measuring loudness, peak and the silent ends on the way when
// `measuring`: the reader decodes while a worker treats, measures and keeps the samples.
CommandResult Read(const QString& path, const RecordingOptions& options, bool measuring, RecordingReport& report,
                   Progress& progress, ReadIn& in) {
    LoudnessMeter meter(kSampleRate);
    SampleConditioner conditioner(kSampleRate, options.removeDc);
    SilenceFinder silence(kSampleRate);
    const qint64 expected = report.source.EstimatedSamples();
    if (expected > 0) in.samples.reserve(static_cast<size_t>(std::min(expected + kSampleRate, kMaxRecordingSamples + 1)));
    BlockPipeline pipeline([&](const std::vector<float>& block) {
        const size_t at = in.samples.size();
        in.samples.insert(in.samples.end(), block.begin(), block.end());
        float* clean = in.samples.data() + at;
        conditioner.Process(clean, block.size());
        if (measuring) {
            meter.Add(clean, block.size());
            silence.Add(clean, block.size());
        }
        return true;
    });
    // The stop is asked before a block is handed on, which may wait for the worker's block in
    // hand; past the most an image holds, the reading ends.
    const SampleSink sink = [&pipeline, &options](const float* samples, size_t count) {
        if (Stopped(options)) return SinkStop::kInterrupted;
        if (!pipeline.Add(samples, count)) return SinkStop::kWriteFailed;
        if (pipeline.Samples() > kMaxRecordingSamples) return SinkStop::kTooLong;
        return SinkStop::kGoOn;
    };
    const RecordingResult read = ReadRecording(path, report.source, sink, [&](double done) { progress(done); });
    pipeline.Finish();
    if (read.error != RecordingError::kNone) return RecordingFailure(read, report.source, path);
    if (in.samples.empty()) return FileFailure(RText::kNoSamples + path);
    if (measuring) {
        in.measure = meter.Result();
        // Counted in the recording's own samples by the reader; the guard after the resampler
        // adds what only it finds.
        in.measure.nonNumbers = read.nonNumbers + conditioner.NonNumbers();
        in.keep = silence.Result(kSilenceFloorDb);
    }
    in.keep = options.trim ? in.keep : TrimRange{0, static_cast<qint64>(in.samples.size())};
    report.levelling.nonNumbers = read.nonNumbers + conditioner.NonNumbers();
    report.levelling.dcOffset = options.removeDc ? conditioner.Offset() : 0;
    report.skippedPackets = read.skippedPackets;
    report.endedEarly = read.endedEarly;
    return {};
}

// Codes, one a sample and an even number of them, into the decoded meter two a byte as the
// image holds them.
void AddCodes(DecodedMeter& meter, const uint8_t* codes, size_t count) {
    std::vector<uint8_t> bytes(std::min(count / 2, BlockPipeline::kBlockSamples));
    for (size_t at = 0; at < count; at += 2 * bytes.size()) {
        const size_t n = std::min(bytes.size(), (count - at) / 2);
        AdpcmPackCodes(codes + at, n, bytes.data());
        meter.Add(bytes.data(), n);
    }
}

// Peak, loudness and clipping of what the module plays into the report.
void ReportPlayed(const DecodedMeter& played, RecordingReport& report) {
    const LevelMeasure result = played.Result();
    report.loudness = result.loudness;
    report.peakDb = GainToDb(result.peak);
    report.clipped = played.Clipped();
}

// The decoded meter on a thread of its own, following the codes as they become final: while
// the encoding goes on, and while the places to hold are held.
class MeterBehind {
public:
    explicit MeterBehind(const std::vector<uint8_t>& codes)
        : codes_(codes), meter_(kSampleRate), worker_([this] { Run(); }) {}
    ~MeterBehind() {
        Stop();
        worker_.join();
    }
    MeterBehind(const MeterBehind&) = delete;
    MeterBehind& operator=(const MeterBehind&) = delete;

    // The codes before `upTo` will not change any more.
    void Done(size_t upTo) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::max(done_, upTo & ~size_t{1});  // whole bytes
        }
        changed_.notify_all();
    }
    // Of every code, or nullptr when some were left out.
    const DecodedMeter* Meter() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_ < codes_.size()) return nullptr;
        changed_.wait(lock, [this] { return measured_ == done_; });
        return &meter_;
    }

private:
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || measured_ < done_; });
            if (stopping_) return;
            const size_t from = measured_, to = done_;
            lock.unlock();
            AddCodes(meter_, codes_.data() + from, to - from);
            lock.lock();
            measured_ = to;
            changed_.notify_all();
        }
    }

    const std::vector<uint8_t>& codes_;
    DecodedMeter meter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t done_ = 0;      // codes final
    size_t measured_ = 0;  // codes in the meter
    bool stopping_ = false;
    std::thread worker_;  // last: starts when everything it uses is there
};

// Encodes every sample, a block at a time, with progress and the stop asked between blocks.
// Each block's peaks are held by `holder` when given; `meter` follows the codes as they become
// final.
bool EncodeAll(const LevelledSamples& levelled, const RecordingOptions& options, Progress& progress,
               std::vector<uint8_t>& codes, PeakHolder* holder, MeterBehind& meter, LevelReport& report) {
    codes.resize(levelled.Count());
    std::vector<int16_t> block(kEncodeBlock);
    AdpcmState state;
    AdpcmReset(state);
    for (size_t at = 0; at < codes.size(); at += kEncodeBlock) {
        if (Stopped(options)) return false;
        const size_t count = std::min(kEncodeBlock, codes.size() - at);
        levelled.Take(at, count, block.data());
        EncodeCodes(options.encoder, state, block.data(), count, codes.data() + at);
        if (!holder) {
            meter.Done(at + count);
        } else if (!holder->Encoded(codes, at + count, state, report)) {
            return false;
        }
        progress(static_cast<double>(at + count) / codes.size());
    }
    return !Stopped(options);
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
    // The search encoder takes most of the time, the standard one little of it.
    const double readShare = options.encoder == AdpcmEncoderKind::kSearch ? 0.2 : 0.7;
    Progress progress(ui);
    progress.Step(0, readShare);
    ui.BeginLongOperation(kProgressSteps);
    auto failed = [&ui](const CommandResult& result) {
        ui.EndLongOperation();
        return result;
    };
    LevelReport& level = report.levelling;
    level.maxGainDb = options.level.maxGain;
    ReadIn in;
    const CommandResult read = Read(path, options, measuring, report, progress, in);
    if (!read.GoesOn()) return failed(read);
    if (options.trim) {
        if (in.keep.Empty()) return failed(FileFailure(RText::kAllSilence + path));
        level.trimmed = true;
        level.trimmedStart = in.keep.start / double(kSampleRate);
        level.trimmedEnd = (in.measure.samples - in.keep.end) / double(kSampleRate);
    }
    if (measuring) level.decision = ChooseLevel(options.level, in.measure);
    report.gainDb = level.decision.gainDb;
    report.samples = in.keep.end - in.keep.start;
    if (Stopped(options)) return failed(FileFailure(RText::kInterrupted + path));

    // Written under a temporary name and renamed when complete: a failure leaves the old image.
    QSaveFile image(report.image);
    if (!image.open(QIODevice::WriteOnly)) return failed(WriteFailure(WavImportText::kCreateFailed, image));
    const LevelledSamples levelled(in.samples.data() + in.keep.start, static_cast<size_t>(report.samples),
                                   DbToGain(report.gainDb));
    std::vector<uint8_t> codes;
    progress.Step(readShare, 1);
    const PeakCeiling ceiling(options.level.peak);
    const auto goOn = [&] {
        ui.KeepServed();
        return !Stopped(options);
    };
    MeterBehind played(codes);
    std::optional<PeakHolder> holder;
    if (levelling && !level.decision.silence)
        holder.emplace(levelled, options.encoder, ceiling, goOn, [&played](size_t upTo) { played.Done(upTo); });
    if (!EncodeAll(levelled, options, progress, codes, holder ? &*holder : nullptr, played, level) ||
        (holder && !holder->Finish(codes, level))) {
        image.cancelWriting();
        return failed(FileFailure(RText::kInterrupted + path));
    }
    if (const DecodedMeter* measured = played.Meter()) {
        ReportPlayed(*measured, report);
    } else {
        // A place was held in a later round: measured again on the codes as they are now.
        DecodedMeter again(kSampleRate);
        for (size_t at = 0; at < codes.size(); at += kEncodeBlock) {
            AddCodes(again, codes.data() + at, std::min(kEncodeBlock, codes.size() - at));
            ui.KeepServed();
        }
        ReportPlayed(again, report);
    }
    if (!WriteAudioImage(image, codes, imageName) || !FlushAndCommit(image))
        return failed(WriteFailure(WavImportText::kWriteFailed, image));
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
