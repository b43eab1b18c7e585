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
#include "Fade.h"
#include "Files.h"
#include "ImageName.h"
#include "ImageWriter.h"
#include "PeakHold.h"
#include "Placeholder.h"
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

// A conversion that ends without its image: which refusal, the reason where it is a common one,
// and the library's or the file system's own words.
struct Refusal {
    Refusal() = default;
    Refusal(RecordingRefusal k, MediaReason w = MediaReason::kNone, QString d = {})
        : kind(k), why(w), detail(std::move(d)) {}
    RecordingRefusal kind = RecordingRefusal::kNone;
    MediaReason why = MediaReason::kNone;
    QString detail;
    bool GoesOn() const { return kind == RecordingRefusal::kNone; }
};

// The image could not be written: the file's own reason beside it.
Refusal WriteFailure(RecordingRefusal kind, const QSaveFile& image) {
    return {kind, MediaReason::kNone, image.errorString()};
}

// Why the reading ended early. A sink that stopped because its output failed is reported by
// the pass, which knows the file.
Refusal RecordingFailure(const RecordingResult& read) {
    using R = RecordingRefusal;
    const MediaReason why = CommonReason(read);
    switch (read.error) {
    case RecordingError::kMissing: return {R::kMissing};
    case RecordingError::kNoPermission: return {R::kNoPermission};
    case RecordingError::kNotAFile: return {R::kNotAFile};
    case RecordingError::kUnreadable: return {R::kUnreadable, why, read.detail};
    case RecordingError::kNoAudio: return {R::kNoAudio};
    case RecordingError::kNoConverter: return {R::kNoConverter, MediaReason::kNone, read.detail};
    case RecordingError::kStopped: return {read.stop == SinkStop::kInterrupted ? R::kInterrupted : R::kTooLong};
    case RecordingError::kReadFailed:
    case RecordingError::kNone: break;
    }
    return {R::kReadFailed, why, read.detail};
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
    if (read.error != RecordingError::kNone) return RecordingFailure(read);
    if (samples.empty()) return {RecordingRefusal::kNoSamples};
    report.levelling.nonNumbers = read.nonNumbers + nonNumbers;
    report.skippedPackets = read.skippedPackets;
    report.filled = read.filled;
    report.endedEarly = read.endedEarly;
    report.sourceClipped = read.sourceClipped;
    report.sourceClippedInRuns = read.sourceClippedInRuns;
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
// own background (not the silence put in), a click apart from it cut with the silence;
// everything otherwise, or when the speech cannot be told from the noise. Untrimmed and
// levelled, a click louder than the speech is noted: its peak may hold the gain.
Refusal FindKept(const std::vector<float>& samples, const std::vector<FilledStretch>& filled,
                 const RecordingOptions& options, Progress& progress, LevelReport& level, TrimRange& keep) {
    const qint64 count = static_cast<qint64>(samples.size());
    keep = {0, count};
    if (!options.trim && options.level.mode == LevelRequest::Mode::kNone) return {};
    SpeechFinder finder(kSampleRate);
    for (const FilledStretch& f : filled) finder.NotBackground(FilledRange(f, count));
    InBlocks(0, count, progress, [&](size_t at, size_t n) { finder.Add(samples.data() + at, n); });
    const SpeechFound found = finder.Result(kSilenceFloorDb);
    if (!options.trim) {
        level.clickLeftStart = !found.clickBefore.Empty() && found.clickBeforePeak > found.restPeak;
        level.clickLeftEnd = !found.clickAfter.Empty() && found.clickAfterPeak > found.restPeak;
        return {};
    }
    switch (found.outcome) {
    case SpeechFound::Outcome::kSilent: return {RecordingRefusal::kAllSilence};
    case SpeechFound::Outcome::kNoisy:
        level.trimRefused = true;
        level.speechOverNoiseDb = found.overNoiseDb;
        return {};
    case SpeechFound::Outcome::kFound: break;
    }
    if (count < std::lround(kShortestTrimSeconds * kSampleRate)) {
        level.trimTooShort = true;
        return {};
    }
    keep = found.keep;
    level.trimmed = true;
    level.trimmedStart = keep.start / double(kSampleRate);
    level.trimmedEnd = (count - keep.end) / double(kSampleRate);
    level.keptSeconds = (keep.end - keep.start) / double(kSampleRate);
    level.clickCutStart = !found.clickBefore.Empty();
    level.clickCutEnd = !found.clickAfter.Empty();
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
    report.loudnessShortWord = result.shortWord;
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

// A level in its unit's template ("%1 LUFS"), or what stands for one that is not a number.
Text Level(double value, Text unit) {
    if (std::isnan(value)) return TextOf("ConversionReport", "not measurable");
    if (!std::isfinite(value)) return TextOf("ConversionReport", "silence");
    return std::move(unit.Arg(QString::number(value, 'f', 1)));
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
    if (probe.error != RecordingError::kNone) return RecordingFailure(probe);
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
    // out an offset, and hum and noise where asked; find the speech and keep it; measure what is kept and choose the gain;
    // encode, measuring what the module plays as the codes become final, and hold its peaks.
    std::vector<float> samples;
    RecordingResult read;
    const Refusal readIn = Read(path, stop, report, progress, samples, read);
    if (!readIn.GoesOn()) return readIn;
    progress.Step(readShare, readShare + kMeasureShare);
    RemoveOffset(samples, read, options, progress, level);
    CleanHumAndNoise(samples, kSampleRate, report.filled, {options.dehumHz, options.denoise},
                     [&progress] { progress.Serve(); }, report.humNoise);
    TrimRange keep;
    const Refusal kept = FindKept(samples, report.filled, options, progress, level, keep);
    if (!kept.GoesOn()) return kept;
    report.samples = keep.end - keep.start;
    // A plain conversion keeps the samples as they are: the exact import's bytes for its WAVs.
    if (options.trim || levelling)
        FadeEdges(samples.data() + keep.start, static_cast<size_t>(report.samples), kSampleRate);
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

Text MediaReasonText(MediaReason reason, const RecordingSource& source) {
    switch (reason) {
    case MediaReason::kNone: break;
    case MediaReason::kNotARecording: return TextOf("MediaReason", "not a recognised recording").Kind("not-a-recording");
    case MediaReason::kDamaged: return TextOf("MediaReason", "the file is damaged").Kind("file-damaged");
    case MediaReason::kDamagedOrIncomplete:
        return TextOf("MediaReason", "the file is damaged or incomplete").Kind("file-incomplete");
    case MediaReason::kNoDecoder: return TextOf("MediaReason", "no decoder for %1").Arg(source.codec).Kind("no-decoder");
    case MediaReason::kNoPermission: return TextOf("MediaReason", "no permission to read it").Kind("no-permission");
    case MediaReason::kMissing: return TextOf("MediaReason", "no such file").Kind("file-missing");
    case MediaReason::kNoMemory: return TextOf("MediaReason", "out of memory").Kind("out-of-memory");
    case MediaReason::kDiskError: return TextOf("MediaReason", "error reading the disk").Kind("disk-error");
    }
    return Text();
}

Text RecordingRefusalText(RecordingRefusal refusal, const QString& path, const Text& why) {
    using R = RecordingRefusal;
    const bool hasWhy = !why.IsEmpty();
    switch (refusal) {
    case R::kMissing:
        return TextOf("RecordingImport", "Cannot open the recording: no such file: %1").Arg(path).Kind("recording-missing");
    case R::kNoPermission:
        return TextOf("RecordingImport", "Cannot open the recording: no permission to read it: %1")
            .Arg(path)
            .Kind("recording-no-permission");
    case R::kNotAFile:
        return TextOf("RecordingImport", "Cannot open the recording: not a regular file: %1")
            .Arg(path)
            .Kind("recording-not-a-file");
    case R::kUnreadable:
        return (hasWhy ? TextOf("RecordingImport", "Cannot read the recording: %1 (%2)").Arg(path).Arg(why)
                       : TextOf("RecordingImport", "Cannot read the recording: %1").Arg(path))
            .Kind("recording-unreadable");
    case R::kNoAudio:
        return TextOf("RecordingImport", "The recording has no audio: %1").Arg(path).Kind("recording-no-audio");
    case R::kNoSamples:
        return TextOf("RecordingImport", "The recording has no audio data: %1").Arg(path).Kind("recording-no-samples");
    case R::kTooLong:
        return TextOf("RecordingImport", "The recording is longer than %1 samples (about %3 minutes at %2 kHz), more "
                                "than an image holds: %4")
            .Arg(kMaxRecordingSamples)
            .Arg(kSampleRate / 1000)
            .Arg(qRound(kMaxRecordingSamples / (kSampleRate * 60.0)))
            .Arg(path)
            .Kind("recording-too-long");
    case R::kReadFailed:
        return (hasWhy ? TextOf("RecordingImport", "Reading the recording failed; no image written: %1 (%2)").Arg(path).Arg(why)
                       : TextOf("RecordingImport", "Reading the recording failed; no image written: %1").Arg(path))
            .Kind("recording-read-failed");
    case R::kNoConverter:
        return TextOf("RecordingImport", "Cannot load the conversion plug-in; no image written: %1")
            .Arg(path)
            .Kind("converter-missing");
    case R::kInterrupted:
        return TextOf("RecordingImport", "Conversion interrupted; no image written: %1").Arg(path).Kind("conversion-interrupted");
    case R::kFailed:
        return TextOf("RecordingImport", "Conversion failed; no image written: %1").Arg(path).Kind("conversion-failed");
    case R::kAllSilence:
        return TextOf("RecordingImport", "The recording is silent from start to end, so nothing can be trimmed; no image "
                                "written: %1")
            .Arg(path)
            .Kind("recording-silent");
    case R::kCreateFailed: return WavImportText::kCreateFailed;
    case R::kWriteFailed: return WavImportText::kWriteFailed;
    case R::kKeptOldImage:
    case R::kNone: break;
    }
    return Text();
}

CommandResult ConvertRecordingInto(const QString& path, const QString& imageFolder,
                                   const RecordingOptions& options, Ui& ui, RecordingReport& report) {
    Refusal refused;
    // Everything the conversion holds (its threads, the temporary image, the long operation)
    // has ended by the time an exception gets here.
    try {
        refused = Convert(path, imageFolder, options, ui, report);
    } catch (const std::exception& e) {
        refused = {RecordingRefusal::kFailed, MediaReason::kNone, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        refused = {RecordingRefusal::kFailed};
    }
    report.refusal = refused.kind;
    report.reason = refused.why;
    if (refused.GoesOn()) {
        // A recording in place of a text spoken for it: no longer a placeholder.
        ClearPlaceholder(imageFolder + ImageNameFor(path));
        return {CommandOutcome::kSuccess, RText::kSuccess};
    }
    if (refused.kind == RecordingRefusal::kKeptOldImage) return {CommandOutcome::kNothing, Text()};
    CommandResult result{CommandOutcome::kFileFailure,
                         RecordingRefusalText(refused.kind, path, MediaReasonText(refused.why, report.source))};
    result.detail = refused.detail;
    return result;
}

Text UndecodableFilledWarning(const RecordingReport& report) {
    // Each stretch from the tenth of a second it begins in to the one it ends in.
    constexpr qint64 kTenth = kSampleRate / 10;
    constexpr int kListed = 3;
    std::vector<Text> stretches;
    int count = 0;
    for (const FilledStretch& f : report.filled) {
        if (!f.undecodable || ++count > kListed) continue;
        stretches.push_back(TextOf("ConversionReport", "%1–%2 s")
                                .Arg(QString::number(f.start / kTenth / 10.0, 'f', 1))
                                .Arg(QString::number((f.end + kTenth - 1) / kTenth / 10.0, 'f', 1)));
    }
    if (count == 0) return Text();
    // The stretches as a list of the language's own.
    Text listed = stretches.size() == 1   ? stretches[0]
                  : stretches.size() == 2 ? TextOf("ConversionReport", "%1, %2").Arg(stretches[0]).Arg(stretches[1])
                                          : TextOf("ConversionReport", "%1, %2, %3")
                                                .Arg(stretches[0])
                                                .Arg(stretches[1])
                                                .Arg(stretches[2]);
    Text warning = count > kListed
                       ? TextOf("ConversionReport",
                                "Warning: audio at %1 and elsewhere, %2 places in all, could not be decoded; "
                                "filled with silence")
                             .Arg(listed)
                             .Arg(count)
                       : TextOf("ConversionReport", "Warning: audio at %1 could not be decoded; filled with silence")
                             .Arg(listed);
    return std::move(warning.Kind("undecodable-audio-filled"));
}

TextList ConversionWarnings(const RecordingReport& report, const LevelRequest& request) {
    const RecordingSource& s = report.source;
    TextList lines;
    // A single sample at full scale is a peak that just fits.
    if (report.sourceClipped > 1)
        lines << TextOf("ConversionReport",
                        "Warning: the recording itself is clipped: %1 samples at full scale, %2 of them in runs (the "
                        "conversion cannot restore them)")
                     .Arg(report.sourceClipped)
                     .Arg(report.sourceClippedInRuns)
                     .Kind("recording-clipped");
    if (report.clipped > 0)
        lines << TextOf("ConversionReport", "Samples clipped in playback: %1").Arg(report.clipped).Kind("clipped");
    lines << DescribeLevelling(report.levelling, request, report.loudness);
    lines << DescribeHumAndNoise(report.humNoise);
    const Text filled = UndecodableFilledWarning(report);
    if (!filled.IsEmpty())
        lines << filled;
    else if (report.skippedPackets > 0)
        lines << TextOf("ConversionReport", "Warning: undecodable packets skipped: %1")
                     .Arg(report.skippedPackets)
                     .Kind("packets-skipped");
    if (report.endedEarly) {
        const QString at = QString::number(report.sourceSamples / double(kSampleRate), 'f', 1);
        lines << (s.secondsStated ? TextOf("ConversionReport",
                                           "Warning: the recording is incomplete and ends early at %1 s; only what "
                                           "comes before was converted (the file should last %2 s)")
                                        .Arg(at)
                                        .Arg(QString::number(s.seconds, 'f', 1))
                                  : TextOf("ConversionReport",
                                           "Warning: the recording is incomplete and ends early at %1 s; only what "
                                           "comes before was converted")
                                        .Arg(at))
                     .Kind("recording-incomplete");
    }
    return lines;
}

TextList ConversionLines(const RecordingReport& report, const LevelRequest& request) {
    const RecordingSource& s = report.source;
    const Text channels = s.channels == 1   ? TextOf("ConversionReport", "mono")
                          : s.channels == 2 ? TextOf("ConversionReport", "stereo")
                                            : TextOf("ConversionReport", "%1 channels").Arg(s.channels);
    TextList lines;
    lines << TextOf("ConversionReport", "Format: %1, %2 Hz, %3, %4 s → %5 Hz mono")
                 .Arg(s.codec)
                 .Arg(s.rate)
                 .Arg(channels)
                 .Arg(QString::number(report.sourceSamples / double(kSampleRate), 'f', 1))
                 .Arg(kSampleRate);
    lines << TextOf("ConversionReport", "Gain: %1 dB (loudness %2, peak %3)")
                 .Arg(Signed(report.gainDb))
                 .Arg(Level(report.loudness, TextOf("ConversionReport", "%1 LUFS")))
                 .Arg(Level(report.peakDb, TextOf("ConversionReport", "%1 dBFS")));
    if (report.loudnessShortWord) lines << DescribeShortWord();
    if (report.levelling.trimmed || report.levelling.trimTooShort) lines << DescribeTrim(report.levelling);
    lines << ConversionWarnings(report, request);
    lines << (report.encoder == AdpcmEncoderKind::kSearch ? TextOf("ConversionReport", "Encoder: search")
                                                          : TextOf("ConversionReport", "Encoder: standard"));
    return lines;
}

Text DescribeConversion(const RecordingReport& report, const LevelRequest& request) {
    return Text::Lines(ConversionLines(report, request));
}

RecordingOptions WindowRecordingOptions() {
    RecordingOptions options;
    options.level.mode = LevelRequest::Mode::kLoudness;
    options.encoder = AdpcmEncoderKind::kSearch;
    options.trim = true;
    return options;
}

Text ChooseRecordingTitle(const Text& caption, int slot) {
    return TextOf("RecordingImport", "%1: file number %2").Arg(caption).Arg(slot);
}

bool ImportAnyRecordingCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot, const Text& caption,
                               const RecordingOptions& options) {
    if (slot == 0) return false;
    const QString path = ui.ChooseOpenFile(
        {ChooseRecordingTitle(caption, slot), appDir + QStringLiteral("wave"), RText::kFilter, QString()});
    if (path.isEmpty()) return false;
    RecordingReport report;
    const CommandResult result = ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), options, ui, report);
    if (result.outcome != CommandOutcome::kSuccess) {
        // Shown as it is: the recording's path is in it, and no caption goes before it.
        if (!result.text.IsEmpty()) ui.ShowMessage(result.text);
        return false;
    }
    const CommandResult assigned = AssignImageToSlot(slots, slot, report.image);
    ui.ShowMessage(assigned.GoesOn()
                       ? Text::Lines({result.text, DescribeConversion(report, options.level),
                                      TextOf("RecordingImport", "File number %1: %2").Arg(slot).Arg(report.image)})
                       : assigned.text);
    return assigned.GoesOn();
}
