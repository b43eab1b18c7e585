#include "RecordingImport.h"

#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <functional>
#include <future>
#include <vector>

#include "Adpcm.h"
#include "AdpcmSearch.h"
#include "AudioImage.h"
#include "DecodedLevel.h"
#include "Files.h"
#include "SlotList.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

namespace RText = RecordingImportText;

constexpr int kProgressSteps = 100;
constexpr int kMaxEncodePasses = 3;
constexpr float kFullScale = 32768.0f;

CommandResult FileFailure(const QString& text) {
    return {CommandOutcome::kFileFailure, text};
}

CommandResult RecordingFailure(const RecordingResult& read, const QString& path) {
    switch (read.error) {
    case RecordingError::kNotAFile: return FileFailure(RText::kNotAFile + path);
    case RecordingError::kUnreadable:
        return FileFailure(RText::kUnreadable + path + QStringLiteral("（") + read.detail + QStringLiteral("）"));
    case RecordingError::kNoAudio: return FileFailure(RText::kNoAudio + path);
    case RecordingError::kStopped: return FileFailure(RText::kTooLong + path);
    case RecordingError::kReadFailed:
    case RecordingError::kNone: break;
    }
    return FileFailure(RText::kReadFailed + path + QStringLiteral("（") + read.detail + QStringLiteral("）"));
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
        const int position = static_cast<int>((pass_ + done) * kProgressSteps / passes_);
        if (position > position_ && position < kProgressSteps) ui_.ShowProgress(position_ = position);
    }

private:
    Ui& ui_;
    int passes_;
    int pass_ = 0;
    int position_ = 0;
};

// Rounds the levelled samples to 16 bits once, encodes them a block at a time and writes the
// codes after the image header.
class ImageEncoder {
public:
    ImageEncoder(QSaveFile& image, AdpcmEncoderKind kind, DecodedMeter& played)
        : image_(image), kind_(kind), played_(played), samples_(kAdpcmSearchBlock),
          bytes_(kAdpcmSearchBlock * 2), codes_(kAdpcmSearchBlock / 2) {
        AdpcmReset(state_);
    }

    bool Add(const float* in, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            samples_[fill_++] = Rounded(in[i] * kFullScale);
            if (fill_ == samples_.size() && !Flush()) return false;
        }
        return true;
    }

    // The last block, a silent sample to make the pairs whole, and the fill to whole pages.
    bool Finish() {
        if (fill_ % 2) samples_[fill_++] = 0;
        if (!Flush()) return false;
        const QByteArray fill((kPageSize - (kImageHeaderSize + written_) % kPageSize) % kPageSize, '\0');
        return image_.write(fill) == fill.size();
    }

    qint64 DataLength() const { return written_; }
    qint64 Clipped() const { return clipped_; }

private:
    // Rounded half away from zero: the samples of a 16-bit recording come back exactly. Beyond
    // 16 bits is held at full scale and counted; a NaN of a float recording is silence.
    int16_t Rounded(float value) {
        if (value >= 32767.5f || value <= -32768.5f) {
            ++clipped_;
            return value > 0 ? 32767 : -32768;
        }
        if (std::isnan(value)) return 0;
        return static_cast<int16_t>(static_cast<int>(value + (value < 0 ? -0.5f : 0.5f)));
    }

    bool Flush() {
        const size_t pairs = fill_ / 2;
        if (kind_ == AdpcmEncoderKind::kSearch) {
            AdpcmSearchEncodePairs(state_, samples_.data(), pairs, codes_.data());
        } else {
            for (size_t i = 0; i < fill_; ++i)
                qToLittleEndian<qint16>(samples_[i], bytes_.data() + 2 * i);
            AdpcmEncodePairs(state_, bytes_.data(), pairs, codes_.data());
        }
        fill_ = 0;
        played_.Add(codes_.data(), pairs);
        written_ += static_cast<qint64>(pairs);
        const auto size = static_cast<qint64>(pairs);
        return image_.write(reinterpret_cast<const char*>(codes_.data()), size) == size;
    }

    QSaveFile& image_;
    AdpcmEncoderKind kind_;
    DecodedMeter& played_;
    AdpcmState state_;
    std::vector<int16_t> samples_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> codes_;
    size_t fill_ = 0;
    qint64 written_ = 0;
    qint64 clipped_ = 0;
};

// Hands the samples in blocks to `work` on another thread, one block at a time, while the
// reader decodes the next: a pass then takes about as long as the slower of the two.
class BlockPipeline {
public:
    using Work = std::function<bool(const std::vector<float>&)>;
    explicit BlockPipeline(Work work) : work_(std::move(work)) {}
    ~BlockPipeline() {
        if (running_.valid()) running_.wait();
    }

    // False when the work failed on an earlier block.
    bool Add(const float* samples, size_t count) {
        samples_ += static_cast<qint64>(count);
        std::vector<float>& block = blocks_[current_];
        block.insert(block.end(), samples, samples + count);
        return block.size() < kBlockSamples || Hand();
    }
    bool Finish() {
        return (blocks_[current_].empty() || Hand()) && (!running_.valid() || running_.get());
    }
    qint64 Samples() const { return samples_; }

private:
    static constexpr size_t kBlockSamples = 65536;

    bool Hand() {
        if (running_.valid() && !running_.get()) return false;
        const std::vector<float>& block = blocks_[current_];
        running_ = std::async(std::launch::async, [this, &block] { return work_(block); });
        current_ ^= 1;
        blocks_[current_].clear();
        return true;
    }

    Work work_;
    std::vector<float> blocks_[2];
    int current_ = 0;
    std::future<bool> running_;
    qint64 samples_ = 0;
};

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
    const RecordingResult read = ReadRecording(
        path, report.source,
        [&](const float* samples, size_t count) {
            return pipeline.Add(samples, count) && pipeline.Samples() <= kMaxRecordingSamples &&
                   !Stopped(options);
        },
        [&](double done) { progress(done); });
    pipeline.Finish();
    measure = meter.Result();
    measure.nonNumbers = conditioner.NonNumbers();
    keep = silence.Result(kSilenceFloorDb);
    if (Stopped(options)) return FileFailure(RText::kInterrupted + path);
    if (read.error != RecordingError::kNone) return RecordingFailure(read, path);
    if (measure.samples == 0) return FileFailure(RText::kNoSamples + path);
    return {};
}

// The pass that writes: levelled samples into the encoder, and what they measure.
// The pass that writes: the samples treated as in the first pass, cut to `keep` (all when
// null), levelled and encoded; what the module will play for them is measured on the way.
CommandResult Encode(const QString& path, const RecordingOptions& options, QSaveFile& image,
                     double gain, const TrimRange* keep, RecordingReport& report, PassProgress& progress) {
    if (!image.seek(0) || image.write(QByteArray(kImageHeaderSize, '\0')) != kImageHeaderSize)
        return FileFailure(WavImportText::kWriteFailed);
    DecodedMeter played(kSampleRate);
    ImageEncoder encoder(image, report.encoder, played);
    SampleConditioner conditioner(kSampleRate, options.removeDc, keep);
    qint64 kept = 0;
    std::vector<float> levelled;
    BlockPipeline pipeline([&](const std::vector<float>& block) {
        levelled = block;
        conditioner.Process(levelled);
        for (float& v : levelled) v = static_cast<float>(v * gain);
        kept += static_cast<qint64>(levelled.size());
        return encoder.Add(levelled.data(), levelled.size());
    });
    bool written = true;
    const RecordingResult read = ReadRecording(
        path, report.source,
        [&](const float* samples, size_t count) {
            written = pipeline.Add(samples, count);
            return written && pipeline.Samples() <= kMaxRecordingSamples && !Stopped(options);
        },
        [&](double done) { progress(done); });
    written = pipeline.Finish() && written;
    if (Stopped(options)) return FileFailure(RText::kInterrupted + path);
    if (read.error != RecordingError::kNone && read.error != RecordingError::kStopped)
        return RecordingFailure(read, path);
    if (!written) return FileFailure(WavImportText::kWriteFailed);
    if (read.error != RecordingError::kNone) return RecordingFailure(read, path);
    if (kept == 0) return FileFailure(RText::kNoSamples + path);
    if (!encoder.Finish()) return FileFailure(WavImportText::kWriteFailed);
    const LevelMeasure result = played.Result();
    report.samples = kept;
    report.loudness = result.loudness;
    report.peakDb = GainToDb(result.peak);
    report.clipped = played.Clipped();
    report.levelling.nonNumbers = conditioner.NonNumbers();
    report.levelling.dcOffset = options.removeDc ? conditioner.Offset() : 0;
    // The header goes in last, when the length is known.
    const QByteArray header =
        AudioImageHeader::ForImage(ImageNameFor(path), static_cast<uint32_t>(encoder.DataLength())).Write();
    if (!image.seek(0) || image.write(header) != header.size())
        return FileFailure(WavImportText::kWriteFailed);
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
    if (probe.error != RecordingError::kNone) return RecordingFailure(probe, path);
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
    if (!image.open(QIODevice::WriteOnly)) return failed(FileFailure(WavImportText::kCreateFailed));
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
        LowerGain(level.decision, excess, options.level);
        progress.AddPass();
    }
    if (!FlushAndCommit(image)) return failed(FileFailure(WavImportText::kWriteFailed));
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
    const QString refusal = AssignImageToSlot(slots, slot, report.image);
    ui.ShowMessage(refusal.isEmpty() ? result.text + QLatin1Char('\n') + DescribeConversion(report, options.level) +
                                           QStringLiteral("\n文件序号%1：").arg(slot) + report.image
                                     : refusal);
    return refusal.isEmpty();
}
