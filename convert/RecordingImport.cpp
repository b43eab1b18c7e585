#include "RecordingImport.h"

#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AdpcmSearch.h"
#include "AudioImage.h"
#include "DcOffset.h"
#include "DecodedMeter.h"
#include "Files.h"
#include "ImageName.h"
#include "ImageWriter.h"
#include "PeakHold.h"
#include "SlotList.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

namespace RText = RecordingImportText;

constexpr int kProgressSteps = 100;
// The passes between reading and encoding (offset, speech, loudness) on the bar.
constexpr double kMeasureShare = 0.05;
// Closer to the target than this, what the module plays has reached it (the report shows tenths).
constexpr double kReachedDb = 0.05;

// A conversion that ends without its image: which refusal, the reason in the user's words where
// it is a common one, and the library's or the file system's own words.
struct Refusal {
    Refusal() = default;
    Refusal(RecordingRefusal k, QString w = {}, QString d = {}) : kind(k), why(std::move(w)), detail(std::move(d)) {}
    RecordingRefusal kind = RecordingRefusal::kNone;
    QString why;
    QString detail;
    bool GoesOn() const { return kind == RecordingRefusal::kNone; }
};

// The image could not be written: the file's own reason beside it.
Refusal WriteFailure(RecordingRefusal kind, const QSaveFile& image) {
    return {kind, {}, image.errorString()};
}

// Why the reading ended early. A sink that stopped because its output failed is reported by
// the pass, which knows the file.
Refusal RecordingFailure(const RecordingResult& read, const RecordingSource& source) {
    using R = RecordingRefusal;
    const QString why = CommonReason(read, source);
    switch (read.error) {
    case RecordingError::kMissing: return {R::kMissing};
    case RecordingError::kNoPermission: return {R::kNoPermission};
    case RecordingError::kNotAFile: return {R::kNotAFile};
    case RecordingError::kUnreadable: return {R::kUnreadable, why, read.detail};
    case RecordingError::kNoAudio: return {R::kNoAudio};
    case RecordingError::kNoConverter: return {R::kNoConverter, {}, read.detail};
    case RecordingError::kStopped: return {read.stop == SinkStop::kInterrupted ? R::kInterrupted : R::kTooLong};
    case RecordingError::kReadFailed:
    case RecordingError::kNone: break;
    }
    return {R::kReadFailed, why, read.detail};
}

// The user's text for a refusal of the recording at `path`: the one table of them.
QString RefusalText(const Refusal& refused, const QString& path) {
    using R = RecordingRefusal;
    const QString why = refused.why.isEmpty() ? QString() : QStringLiteral("（") + refused.why + QStringLiteral("）");
    switch (refused.kind) {
    case R::kMissing: return RText::kMissing + path;
    case R::kNoPermission: return RText::kNoPermission + path;
    case R::kNotAFile: return RText::kNotAFile + path;
    case R::kUnreadable: return RText::kUnreadable + path + why;
    case R::kNoAudio: return RText::kNoAudio + path;
    case R::kNoSamples: return RText::kNoSamples + path;
    case R::kTooLong: return RText::kTooLong + path;
    case R::kReadFailed: return RText::kReadFailed + path + why;
    case R::kNoConverter: return RText::kNoConverter + path;
    case R::kInterrupted: return RText::kInterrupted + path;
    case R::kFailed: return RText::kFailed + path;
    case R::kAllSilence: return RText::kAllSilence + path;
    case R::kCreateFailed: return WavImportText::kCreateFailed;
    case R::kWriteFailed: return WavImportText::kWriteFailed;
    case R::kKeptOldImage:
    case R::kNone: break;
    }
    return QString();
}

// The bar over the steps of a conversion, each given its share; moved only when its figure
// changes. Serve() keeps the window served between the blocks of a step.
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
    void Serve() { ui_.KeepServed(); }

private:
    Ui& ui_;
    double from_ = 0;
    double to_ = 1;
    int position_ = 0;
};

// A pass over samples [from, to) a block at a time, the window served between blocks.
template <typename Pass>
void InBlocks(qint64 from, qint64 to, Progress& progress, Pass pass) {
    constexpr qint64 kBlock = 65536;
    for (qint64 at = from; at < to; at += kBlock) {
        const qint64 n = std::min(kBlock, to - at);
        pass(static_cast<size_t>(at), static_cast<size_t>(n));
        progress(static_cast<double>(at + n - from) / static_cast<double>(to - from));
    }
}

// Where a stretch of silence put in lies among `count` samples.
TrimRange FilledRange(const FilledStretch& filled, qint64 count) {
    return {std::clamp<qint64>(filled.start, 0, count), std::clamp<qint64>(filled.end, 0, count)};
}

// Reads the whole recording as 16 kHz mono into `samples`: at most an image's worth. The
// reader counts the source's own clipping on the way.
Refusal Read(const QString& path, const StopToken& stop, RecordingReport& report, Progress& progress,
             std::vector<float>& samples, RecordingResult& read) {
    const qint64 expected = report.source.EstimatedSamples();
    if (expected > 0) samples.reserve(static_cast<size_t>(std::min(expected + kSampleRate, kMaxRecordingSamples + 1)));
    qint64 nonNumbers = 0;
    double sum = 0;  // for the offset, taken on the way rather than in a pass of its own
    // The stop is asked before each block is kept; past the most an image holds, the reading ends.
    const SampleSink sink = [&](const float* block, size_t count) {
        if (stop.StopRequested()) return SinkStop::kInterrupted;
        const size_t at = samples.size();
        samples.insert(samples.end(), block, block + count);
        nonNumbers += ZeroNonNumbers(samples.data() + at, count);
        sum += MeanOf(samples.data() + at, count) * static_cast<double>(count);
        if (static_cast<qint64>(samples.size()) > kMaxRecordingSamples) return SinkStop::kTooLong;
        return SinkStop::kGoOn;
    };
    read = ReadRecording(path, report.source, sink, [&](double done) { progress(done); });
    if (read.error != RecordingError::kNone) return RecordingFailure(read, report.source);
    if (samples.empty()) return {RecordingRefusal::kNoSamples};
    report.levelling.nonNumbers = read.nonNumbers + nonNumbers;
    report.skippedPackets = read.skippedPackets;
    report.filled = read.filled;
    report.endedEarly = read.endedEarly;
    report.sourceClipped = read.sourceClipped;
    report.sourceSamples = static_cast<qint64>(samples.size());
    // The offset of the recording's own samples: the silence put in adds nothing to the sum.
    qint64 own = report.sourceSamples;
    for (const FilledStretch& f : read.filled) own -= FilledRange(f, report.sourceSamples).Length();
    report.levelling.dcOffset = sum / static_cast<double>(std::max<qint64>(own, 1));
    return {};
}

// Takes out the offset Read measured, when it is worth taking out, in the shape the resampler
// gave it.
void RemoveOffset(std::vector<float>& samples, const RecordingResult& read, const RecordingOptions& options,
                  Progress& progress, LevelReport& level) {
    if (!options.removeDc || std::fabs(level.dcOffset) < kDcThreshold) return;
    std::vector<float> start, end;
    qint64 produced = 0;
    // Where the resampler ran, the edges of the constant it made; a stream that changed its
    // format part way (rate 0) has its offset taken out as a plain constant.
    if (read.sourceRate > 0 && read.sourceRate != kSampleRate &&
        (!ResampledEdges(read.sourceRate, read.sourceSamples, kDcEdge, start, end, produced,
                        [&progress] { progress.Serve(); }) ||
         produced != static_cast<qint64>(samples.size()))) {
        start.clear();
        end.clear();
    }
    const qint64 count = static_cast<qint64>(samples.size());
    const qint64 head = std::min<qint64>(static_cast<qint64>(start.size()), count);
    const qint64 tail = std::min<qint64>(static_cast<qint64>(end.size()), count - head);
    SubtractOffset(samples.data(), static_cast<size_t>(head), level.dcOffset, start, {});
    InBlocks(head, count - tail, progress,
             [&](size_t at, size_t n) { SubtractOffset(samples.data() + at, n, level.dcOffset, {}, {}); });
    SubtractOffset(samples.data() + (count - tail), static_cast<size_t>(tail), level.dcOffset, {}, end);
    // The silence put in was never offset.
    for (const FilledStretch& f : read.filled) {
        const TrimRange range = FilledRange(f, count);
        std::fill(samples.begin() + range.start, samples.begin() + std::max(range.start, range.end), 0.0f);
    }
    level.dcRemoved = true;
}

// The part to keep: the speech and its margins when trimming, found against the recording's
// own background (not the silence put in); everything otherwise, or when the speech cannot be
// told from the noise.
Refusal FindKept(const std::vector<float>& samples, const std::vector<FilledStretch>& filled,
                 const RecordingOptions& options, Progress& progress, LevelReport& level, TrimRange& keep) {
    const qint64 count = static_cast<qint64>(samples.size());
    keep = {0, count};
    if (!options.trim) return {};
    SpeechFinder finder(kSampleRate);
    for (const FilledStretch& f : filled) finder.NotBackground(FilledRange(f, count));
    InBlocks(0, count, progress, [&](size_t at, size_t n) { finder.Add(samples.data() + at, n); });
    const SpeechFound found = finder.Result(kSilenceFloorDb);
    switch (found.outcome) {
    case SpeechFound::Outcome::kSilent: return {RecordingRefusal::kAllSilence};
    case SpeechFound::Outcome::kNoisy:
        level.trimRefused = true;
        level.speechOverNoiseDb = found.overNoiseDb;
        return {};
    case SpeechFound::Outcome::kFound: break;
    }
    keep = found.keep;
    level.trimmed = true;
    level.trimmedStart = keep.start / double(kSampleRate);
    level.trimmedEnd = (count - keep.end) / double(kSampleRate);
    level.keptSeconds = (keep.end - keep.start) / double(kSampleRate);
    return {};
}

// Loudness and peak of what is kept.
LevelMeasure MeasureKept(const std::vector<float>& samples, const TrimRange& keep, Progress& progress) {
    LoudnessMeter meter(kSampleRate);
    InBlocks(keep.start, keep.end, progress, [&](size_t at, size_t n) { meter.Add(samples.data() + at, n); });
    return meter.Result();
}

constexpr size_t kMeterBlock = 65536;
// How long a wait for another thread goes before the window is served.
constexpr std::chrono::milliseconds kServeEvery{20};

// Codes, one a sample and an even number of them, into the decoded meter two a byte as the
// image holds them.
void AddCodes(DecodedMeter& meter, const uint8_t* codes, size_t count) {
    std::vector<uint8_t> bytes(std::min(count / 2, kMeterBlock));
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
    // The codes stay where they are, `count` of them, until it is destroyed.
    MeterBehind(const uint8_t* codes, size_t count)
        : codes_(codes), count_(count), meter_(kSampleRate), worker_([this] { Run(); }) {}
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
    // Of every code, or nullptr when some were left out. `serve` is called while it waits.
    const DecodedMeter* Meter(const std::function<void()>& serve) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_ < count_) return nullptr;
        while (!changed_.wait_for(lock, kServeEvery, [this] { return measured_ == done_; })) {
            lock.unlock();
            serve();
            lock.lock();
        }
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
            AddCodes(meter_, codes_ + from, to - from);
            lock.lock();
            measured_ = to;
            changed_.notify_all();
        }
    }

    const uint8_t* const codes_;
    const size_t count_;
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
bool EncodeAll(const LevelledSamples& levelled, AdpcmEncoderKind encoder, const StopToken& stop, Progress& progress,
               std::vector<uint8_t>& codes, PeakHolder* holder, MeterBehind& meter, LevelReport& report) {
    std::vector<int16_t> block(kEncodeBlock);
    AdpcmState state;
    AdpcmReset(state);
    for (size_t at = 0; at < codes.size(); at += kEncodeBlock) {
        if (stop.StopRequested()) return false;
        const size_t count = std::min(kEncodeBlock, codes.size() - at);
        levelled.Take(at, count, block.data());
        EncodeCodes(encoder, state, block.data(), count, codes.data() + at, [&progress] { progress.Serve(); });
        if (!holder) {
            meter.Done(at + count);
        } else if (!holder->Encoded(codes, at + count, state, report)) {
            return false;
        }
        progress(static_cast<double>(at + count) / codes.size());
    }
    return !stop.StopRequested();
}

// Encodes every sample with its peaks held under the ceiling when `hold`; false when stopped.
bool EncodeHeld(const LevelledSamples& levelled, const RecordingOptions& options, bool hold, const StopToken& stop,
                Progress& progress, std::vector<uint8_t>& codes, MeterBehind& played, LevelReport& level) {
    const PeakCeiling ceiling(options.level.peak);
    const auto goOn = [&] {
        progress.Serve();
        return !stop.StopRequested();
    };
    std::optional<PeakHolder> holder;
    if (hold) holder.emplace(levelled, options.encoder, ceiling, goOn, [&played](size_t upTo) { played.Done(upTo); });
    return EncodeAll(levelled, options.encoder, stop, progress, codes, holder ? &*holder : nullptr, played, level) &&
           (!holder || holder->Finish(codes, level));
}

// What the module plays of the final codes: from the meter that followed them, or measured
// again where a place was held in a later round.
void MeasurePlayed(MeterBehind& played, const std::vector<uint8_t>& codes, Progress& progress,
                   RecordingReport& report) {
    if (const DecodedMeter* measured = played.Meter([&progress] { progress.Serve(); })) {
        ReportPlayed(*measured, report);
        return;
    }
    DecodedMeter again(kSampleRate);
    for (size_t at = 0; at < codes.size(); at += kEncodeBlock) {
        AddCodes(again, codes.data() + at, std::min(kEncodeBlock, codes.size() - at));
        progress.Serve();
    }
    ReportPlayed(again, report);
}

QString Signed(double value) {
    return (value >= 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 1);
}

QString Level(double value, const QString& unit) {
    if (std::isnan(value)) return QStringLiteral("无法测量");
    return std::isfinite(value) ? QString::number(value, 'f', 1) + unit : QStringLiteral("静音");
}

// The report says how far what the module plays stays from the target, when something held
// the gain: nothing when it got there after all.
void ReportShortOfTarget(const LevelRequest& request, const RecordingReport& report, LevelDecision& decision) {
    if (decision.limit == GainLimit::kNone) return;
    const bool byLoudness = request.mode == LevelRequest::Mode::kLoudness && !decision.byPeak;
    const double reached = byLoudness ? report.loudness : report.peakDb;
    if (!std::isfinite(reached)) return;
    decision.shortDb = std::max(0.0, (byLoudness ? request.loudness : request.peak) - reached);
    if (decision.shortDb < kReachedDb) decision.limit = GainLimit::kNone;
}

}  // namespace

namespace {

Refusal Convert(const QString& path, const QString& imageFolder, const RecordingOptions& options, Ui& ui,
                RecordingReport& report) {
    report = RecordingReport{};
    report.encoder = options.encoder;
    const RecordingResult probe = ProbeRecording(path, report.source);
    if (probe.error != RecordingError::kNone) return RecordingFailure(probe, report.source);
    // Said before the question, when the container already knows.
    if (report.source.EstimatedSamples() > kMaxRecordingSamples) return {RecordingRefusal::kTooLong};

    const QString imageName = ImageNameFor(path);
    report.image = imageFolder + imageName;
    if (!AskToReplace(ui, report.image)) return {RecordingRefusal::kKeptOldImage};

    const bool levelling = options.level.mode != LevelRequest::Mode::kNone;
    // The search encoder takes most of the time, the standard one little of it.
    const double readShare = options.encoder == AdpcmEncoderKind::kSearch ? 0.2 : 0.7;
    Progress progress(ui);
    progress.Step(0, readShare);
    // Offers 取消 where the screen has it; the caller's own stop (a run of files, Ctrl-C) too.
    const LongOperation operation(ui, kProgressSteps, LongOperation::kStoppable);
    const StopToken stop = options.stop.Or(operation.Token());
    const Refusal interrupted{RecordingRefusal::kInterrupted};
    LevelReport& level = report.levelling;
    level.maxGainDb = options.level.maxGain;

    // The one order of a conversion: read (the source's clipping counted) and resample; take
    // out an offset; find the speech and keep it; measure what is kept and choose the gain;
    // encode, measuring what the module plays as the codes become final, and hold its peaks.
    std::vector<float> samples;
    RecordingResult read;
    const Refusal readIn = Read(path, stop, report, progress, samples, read);
    if (!readIn.GoesOn()) return readIn;
    progress.Step(readShare, readShare + kMeasureShare);
    RemoveOffset(samples, read, options, progress, level);
    TrimRange keep;
    const Refusal kept = FindKept(samples, report.filled, options, progress, level, keep);
    if (!kept.GoesOn()) return kept;
    report.samples = keep.end - keep.start;
    if (levelling) level.decision = ChooseLevel(options.level, MeasureKept(samples, keep, progress));
    report.gainDb = level.decision.gainDb;
    if (stop.StopRequested()) return interrupted;

    // Written under a temporary name and renamed when complete: a failure leaves the old image.
    QSaveFile image(report.image);
    if (!image.open(QIODevice::WriteOnly)) return WriteFailure(RecordingRefusal::kCreateFailed, image);
    const LevelledSamples levelled(samples.data() + keep.start, static_cast<size_t>(report.samples),
                                   DbToGain(report.gainDb));
    // Sized before the meter follows them: they never move.
    std::vector<uint8_t> codes(levelled.Count());
    progress.Step(readShare + kMeasureShare, 1);
    MeterBehind played(codes.data(), codes.size());
    if (!EncodeHeld(levelled, options, levelling && !level.decision.silence, stop, progress, codes, played, level)) {
        image.cancelWriting();
        return interrupted;
    }
    MeasurePlayed(played, codes, progress, report);
    ReportShortOfTarget(options.level, report, level.decision);
    if (!WriteAudioImage(image, codes, imageName) || !FlushAndCommit(image))
        return WriteFailure(RecordingRefusal::kWriteFailed, image);
    ui.ShowProgress(kProgressSteps);
    return {};
}

}  // namespace

CommandResult ConvertRecordingInto(const QString& path, const QString& imageFolder,
                                   const RecordingOptions& options, Ui& ui, RecordingReport& report) {
    Refusal refused;
    // Everything the conversion holds (its threads, the temporary image, the long operation)
    // has ended by the time an exception gets here.
    try {
        refused = Convert(path, imageFolder, options, ui, report);
    } catch (const std::exception& e) {
        refused = {RecordingRefusal::kFailed, {}, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        refused = {RecordingRefusal::kFailed};
    }
    report.refusal = refused.kind;
    if (refused.GoesOn()) return {CommandOutcome::kSuccess, RText::kSuccess};
    if (refused.kind == RecordingRefusal::kKeptOldImage) return {CommandOutcome::kNothing, QString()};
    CommandResult result{CommandOutcome::kFileFailure, RefusalText(refused, path)};
    result.detail = refused.detail;
    if (refused.kind == RecordingRefusal::kFailed) result.kind = QStringLiteral("conversion failed");
    return result;
}

QString UndecodableFilledWarning(const RecordingReport& report) {
    // Each stretch from the tenth of a second it begins in to the one it ends in.
    constexpr qint64 kTenth = kSampleRate / 10;
    constexpr int kListed = 3;
    QStringList stretches;
    int count = 0;
    for (const FilledStretch& f : report.filled) {
        if (!f.undecodable || ++count > kListed) continue;
        stretches << QStringLiteral("第%1–%2秒").arg(QString::number(f.start / kTenth / 10.0, 'f', 1),
                                                   QString::number((f.end + kTenth - 1) / kTenth / 10.0, 'f', 1));
    }
    if (count == 0) return QString();
    const QString more = count > kListed ? QStringLiteral("等%1处").arg(count) : QString();
    return QStringLiteral("警告：%1%2无法解码，已以静音填充").arg(stretches.join(QStringLiteral("、")), more);
}

QStringList ConversionWarnings(const RecordingReport& report, const LevelRequest& request) {
    const RecordingSource& s = report.source;
    QStringList lines;
    if (report.sourceClipped > 0)
        lines << QStringLiteral("警告：录音本身已削波，满刻度采样%1个（转换无法恢复）").arg(report.sourceClipped);
    if (report.clipped > 0) lines << QStringLiteral("播放时削波采样：%1个").arg(report.clipped);
    lines << DescribeLevelling(report.levelling, request, report.loudness);
    const QString filled = UndecodableFilledWarning(report);
    if (!filled.isEmpty())
        lines << filled;
    else if (report.skippedPackets > 0)
        lines << QStringLiteral("警告：跳过%1个无法解码的数据包").arg(report.skippedPackets);
    if (report.endedEarly) {
        QString ending = QStringLiteral("警告：录音文件不完整，在%1秒处提前结束，只转换了到此为止的部分")
                             .arg(QString::number(report.sourceSamples / double(kSampleRate), 'f', 1));
        if (s.secondsStated)
            ending += QStringLiteral("（文件应有%1秒）").arg(QString::number(s.seconds, 'f', 1));
        lines << ending;
    }
    return lines;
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
                 .arg(QString::number(report.sourceSamples / double(kSampleRate), 'f', 1))
                 .arg(kSampleRate);
    lines << QStringLiteral("增益：%1dB（响度%2，峰值%3）")
                 .arg(Signed(report.gainDb), Level(report.loudness, QStringLiteral("LUFS")),
                      Level(report.peakDb, QStringLiteral("dBFS")));
    if (report.levelling.trimmed) lines << DescribeTrim(report.levelling);
    lines << ConversionWarnings(report, request);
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

bool ImportAnyRecordingCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                               const QString& caption) {
    if (slot == 0) return false;
    const QString path = ui.ChooseOpenFile({caption + QStringLiteral("：文件序号") + QString::number(slot),
                                            appDir + QStringLiteral("wave"), RText::kFilter, QString()});
    if (path.isEmpty()) return false;
    RecordingReport report;
    const RecordingOptions options = WindowRecordingOptions();
    const CommandResult result = ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), options, ui, report);
    if (result.outcome != CommandOutcome::kSuccess) {
        Show(ui, QString(), result);
        return false;
    }
    const CommandResult assigned = AssignImageToSlot(slots, slot, report.image);
    ui.ShowMessage(assigned.GoesOn()
                       ? Text::Lines({result.text, DescribeConversion(report, options.level),
                                      QStringLiteral("文件序号%1：").arg(slot) + report.image})
                       : assigned.text);
    return assigned.GoesOn();
}
