#include "Recording.h"

#include "AudioImage.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;

QString AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

RecordingResult Failed(RecordingError error, int code = 0, const QString& detail = QString()) {
    RecordingResult result;
    result.error = error;
    result.code = code;
    result.detail = detail.isEmpty() && code < 0 ? AvErrorText(code) : detail;
    return result;
}

// A failure part way keeps the count of what was delivered before it.
void Fail(RecordingResult& result, RecordingError error, int code, const QString& detail = QString()) {
    const qint64 samples = result.samples;
    const qint64 nonNumbers = result.nonNumbers;
    result = Failed(error, code, detail);
    result.samples = samples;
    result.nonNumbers = nonNumbers;
}

// The decoder of an open recording, ready to take its packets.
struct OpenRecording {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
};

RecordingResult Open(const QString& path, RecordingSource& source, OpenRecording& open) {
    // FFmpeg says nothing on the terminal: what goes wrong is reported in our own words.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    const QFileInfo info(path);
    if (!info.exists()) return Failed(RecordingError::kMissing);
    if (!info.isFile()) return Failed(RecordingError::kNotAFile);
    if (!info.isReadable()) return Failed(RecordingError::kNoPermission);

    // "file:" keeps a name with a colon from being taken for a protocol, and the whitelist keeps
    // a playlist inside the file from opening anything but local files.
    const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) return Failed(RecordingError::kUnreadable, rc);
    open.format.reset(raw);
    if ((rc = avformat_find_stream_info(raw, nullptr)) < 0)
        return Failed(RecordingError::kUnreadable, rc);

    const AVCodec* decoder = nullptr;
    open.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (open.stream == AVERROR_STREAM_NOT_FOUND) return Failed(RecordingError::kNoAudio);
    // An audio stream no decoder takes is still described, to say which codec it is.
    const int described =
        open.stream >= 0 ? open.stream : av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVStream* stream = described >= 0 ? raw->streams[described] : nullptr;
    source.format = QString::fromUtf8(raw->iformat->name);
    if (stream) {
        source.codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
        source.rate = stream->codecpar->sample_rate;
        source.channels = stream->codecpar->ch_layout.nb_channels;
    }
    if (raw->duration > 0) {
        source.seconds = raw->duration / static_cast<double>(AV_TIME_BASE);
        source.secondsStated = raw->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    }
    if (!decoder || open.stream < 0)
        return Failed(RecordingError::kUnreadable, AVERROR_DECODER_NOT_FOUND,
                      QStringLiteral("no decoder for %1").arg(source.codec));

    open.codec.reset(avcodec_alloc_context3(decoder));
    if (!open.codec) return Failed(RecordingError::kUnreadable, AVERROR(ENOMEM));
    if ((rc = avcodec_parameters_to_context(open.codec.get(), stream->codecpar)) < 0)
        return Failed(RecordingError::kUnreadable, rc);
    // Frames then carry the stream's timestamps, which place them on the recording's timeline.
    open.codec->pkt_timebase = stream->time_base;
    if ((rc = avcodec_open2(open.codec.get(), decoder, nullptr)) < 0) return Failed(RecordingError::kUnreadable, rc);
    return {};
}

// Frames in, 16 kHz mono float out; rebuilt when a stream changes its format part way.
class MonoResampler {
public:
    // Converts a frame, handing the output to `deliver` in pieces of at most about
    // kMostOutput samples: a frame at a very low rate would otherwise become millions at once.
    // False when the frame cannot be converted (Error() says why) or `deliver` says stop.
    template <typename Deliver>
    bool Take(const AVFrame* frame, Deliver deliver) {
        if (!swr_ || frame->format != format_ || frame->sample_rate != rate_ ||
            av_channel_layout_compare(&frame->ch_layout, &layout_) != 0) {
            if (swr_ && (!Drain() || !deliver())) return false;
            if (!Configure(frame)) return false;
            ++configured_;
        }
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int channels = frame->ch_layout.nb_channels;
        const int stride = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
        const int chunk = static_cast<int>(std::max<int64_t>(1, int64_t{kMostOutput} * rate_ / kSampleRate));
        planes_.resize(static_cast<size_t>(planar ? channels : 1));
        for (int at = 0; at < frame->nb_samples; at += chunk) {
            for (size_t p = 0; p < planes_.size(); ++p)
                planes_[p] = frame->extended_data[p] + static_cast<ptrdiff_t>(at) * stride;
            if (!Convert(planes_.data(), std::min(chunk, frame->nb_samples - at)) || !deliver())
                return false;
        }
        return true;
    }

    // Everything the resampler still holds.
    bool Drain() { return !swr_ || Convert(nullptr, 0); }

    // Why the last conversion failed: the step and the library's reason, and its code.
    const QString& Error() const { return error_; }
    int Code() const { return code_; }

    // How many times it was set up: more than once when the stream changed its format.
    int Configured() const { return configured_; }

    const std::vector<float>& Output() const { return out_; }
    size_t OutputCount() const { return count_; }
    void Consumed() { count_ = 0; }

    ~MonoResampler() { av_channel_layout_uninit(&layout_); }

private:
    bool SetError(const char* step, int rc) {
        error_ = QString::fromLatin1(step) + QStringLiteral(": ") + AvErrorText(rc);
        code_ = rc;
        return false;
    }

    bool Configure(const AVFrame* frame) {
        const int channels = frame->ch_layout.nb_channels;
        if (channels <= 0 || frame->sample_rate <= 0) {
            error_ = QStringLiteral("unsupported sample format: %1 channels at %2 Hz")
                         .arg(channels)
                         .arg(frame->sample_rate);
            code_ = AVERROR(EINVAL);
            return false;
        }
        av_channel_layout_uninit(&layout_);
        int rc = 0;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&layout_, channels);
        else if ((rc = av_channel_layout_copy(&layout_, &frame->ch_layout)) < 0)
            return SetError("av_channel_layout_copy", rc);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;
        if ((rc = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &layout_,
                                      static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                      0, nullptr)) < 0)
            return SetError("swr_alloc_set_opts2", rc);
        swr_.reset(raw);
        av_opt_set_int(raw, "resampler", SWR_ENGINE_SOXR, 0);
        // The plain average of the channels: swresample's own downmix weighs a stereo pair by
        // 0.707 each, which lifts a centred voice by 3 dB and can clip it.
        std::vector<double> matrix(static_cast<size_t>(channels), 1.0 / channels);
        if ((rc = swr_set_matrix(raw, matrix.data(), channels)) < 0) return SetError("swr_set_matrix", rc);
        if ((rc = swr_init(raw)) < 0) return SetError("swr_init", rc);
        format_ = frame->format;
        rate_ = frame->sample_rate;
        // The original layout compares equal to the frames that follow.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_uninit(&layout_);
            av_channel_layout_copy(&layout_, &frame->ch_layout);
        }
        return true;
    }

    bool Convert(const uint8_t** in, int count) {
        const int room = swr_get_out_samples(swr_.get(), count);
        if (room < 0) return SetError("swr_get_out_samples", room);
        if (out_.size() < count_ + static_cast<size_t>(room)) out_.resize(count_ + room);
        uint8_t* dest = reinterpret_cast<uint8_t*>(out_.data() + count_);
        const int got = swr_convert(swr_.get(), &dest, room, in, count);
        if (got < 0) return SetError("swr_convert", got);
        count_ += static_cast<size_t>(got);
        return true;
    }

    static constexpr int kMostOutput = 16384;
    std::unique_ptr<SwrContext, SwrFreer> swr_;
    std::vector<const uint8_t*> planes_;
    int format_ = -1;
    int rate_ = 0;
    AVChannelLayout layout_{};
    std::vector<float> out_;
    size_t count_ = 0;
    QString error_;
    int code_ = 0;
    int configured_ = 0;
};

// The float samples of a frame's planes that are not numbers (a damaged float WAV): counted,
// and zeroed when `zero` is set.
template <typename T>
qint64 NonNumbersIn(uint8_t* const* planes, int planeCount, size_t perPlane, bool zero) {
    qint64 found = 0;
    for (int p = 0; p < planeCount; ++p) {
        T* v = reinterpret_cast<T*>(planes[p]);
        for (size_t i = 0; i < perPlane; ++i) {
            if (std::isfinite(v[i])) continue;
            ++found;
            if (zero) v[i] = 0;
        }
    }
    return found;
}

// Zeroes and counts them before the resampler, whose filter would spread each over hundreds of
// its output samples. False only when a frame holding some could not be made writable.
bool ZeroFrameNonNumbers(AVFrame* frame, qint64& found) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    if (packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL) return true;
    const bool planar = av_sample_fmt_is_planar(format);
    const int channels = frame->ch_layout.nb_channels;
    const int planeCount = planar ? channels : 1;
    const size_t perPlane = static_cast<size_t>(frame->nb_samples) * (planar ? 1 : channels);
    auto scan = [&](bool zero) {
        return packed == AV_SAMPLE_FMT_FLT ? NonNumbersIn<float>(frame->extended_data, planeCount, perPlane, zero)
                                           : NonNumbersIn<double>(frame->extended_data, planeCount, perPlane, zero);
    };
    // Written only when there are some: the decoder's buffer may be shared, and is then copied.
    if (scan(false) == 0) return true;
    if (av_frame_make_writable(frame) < 0) return false;
    found += scan(true);
    return true;
}

// Counts the samples at full scale in each channel, and those of them in runs of kClippedRun or
// more: dither breaks a clipped stretch into single samples, so the runs alone undercount it.
class ClipCounter {
public:
    void Add(const AVFrame* frame) {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        runs_.resize(static_cast<size_t>(std::max(channels, 0)));
        switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8: Scan<uint8_t>(frame, [](uint8_t v) { return v == 0 || v == 255; }); break;
        case AV_SAMPLE_FMT_S16: Scan<int16_t>(frame, [](int16_t v) { return v >= 32767 || v <= -32767; }); break;
        // 24-bit samples come in the top bits of 32.
        case AV_SAMPLE_FMT_S32:
            Scan<int32_t>(frame, [](int32_t v) { return v >= kTop32 || v <= -kTop32; });
            break;
        case AV_SAMPLE_FMT_FLT: Scan<float>(frame, [](float v) { return std::fabs(v) >= kTopFloat; }); break;
        case AV_SAMPLE_FMT_DBL: Scan<double>(frame, [](double v) { return std::fabs(v) >= kTopFloat; }); break;
        default: break;
        }
    }
    qint64 Clipped() const { return clipped_; }
    qint64 InRuns() const { return inRuns_; }

private:
    static constexpr int kClippedRun = 2;
    static constexpr int32_t kTop32 = 0x7FFFFF00;
    static constexpr double kTopFloat = 32767.0 / 32768.0;

    template <typename T, typename AtTop>
    void Scan(const AVFrame* frame, AtTop atTop) {
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
        const size_t channels = runs_.size();
        for (size_t c = 0; c < channels; ++c) {
            const T* v = reinterpret_cast<const T*>(frame->extended_data[planar ? c : 0]) + (planar ? 0 : c);
            const size_t stride = planar ? 1 : channels;
            int run = runs_[c];
            for (int i = 0; i < frame->nb_samples; ++i, v += stride) {
                if (!atTop(*v)) {
                    run = 0;
                    continue;
                }
                ++clipped_;
                // The run's first sample is counted once the run is long enough.
                if (++run == kClippedRun) inRuns_ += kClippedRun;
                else if (run > kClippedRun) ++inRuns_;
            }
            runs_[c] = run;
        }
    }

    std::vector<int> runs_;
    qint64 clipped_ = 0;
    qint64 inRuns_ = 0;
};

// A packet the decoder cannot take (damaged, or a feature it lacks) costs its own length only,
// as in any player. Running out of memory is no such packet.
bool Undecodable(int rc) {
    return rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR(ENOMEM);
}

// How many samples short of its stated length a recording may end: decoders drop their delay
// and padding, and containers round.
qint64 EarlyEndSlack(qint64 stated) {
    return kSampleRate / 10 + stated / 100;
}

// AMR's frame types (the top bits of a frame's first byte) that code a pause, as a phone codes
// silence with DTX: comfort-noise descriptors (AMR-NB's own and those of GSM-EFR, TDMA-EFR and
// PDC-EFR after it) and frames with nothing in them. FFmpeg's decoders take none of them.
constexpr int kAmrNbFirstSid = 8;
constexpr int kAmrNbLastSid = 11;
constexpr int kAmrWbSid = 9;
constexpr int kAmrNoData = 15;

bool IsPauseFrame(AVCodecID codec, const AVPacket& packet) {
    if (packet.size < 1 || (codec != AV_CODEC_ID_AMR_NB && codec != AV_CODEC_ID_AMR_WB)) return false;
    const int type = packet.data[0] >> 3 & 0x0F;
    if (type == kAmrNoData) return true;
    return codec == AV_CODEC_ID_AMR_NB ? type >= kAmrNbFirstSid && type <= kAmrNbLastSid : type == kAmrWbSid;
}

// Containers that count in milliseconds put frames up to one off; a lost packet is longer.
constexpr double kGapTolerance = 0.005;
// Where the container states no length, a longer stretch is a broken timestamp or packet, not a
// pause.
constexpr double kLongestUnstatedGap = 60;
// Silence goes to the resampler in frames of this many samples.
constexpr int kSilenceBlock = 4096;

// Reads an open recording onto its timeline: what the decoder makes of each packet, and
// silence of their length for a pause frame, a damaged packet or a gap in the timestamps, all
// resampled into the sink.
class Reader {
public:
    Reader(OpenRecording& open, RecordingSource& source, const SampleSink& sink, const ReadProgress& progress)
        : open_(open), source_(source), sink_(sink), progress_(progress),
          tick_(av_q2d(open.format->streams[open.stream]->time_base)) {}

    RecordingResult Run() {
        if (!packet_ || !frame_ || !silence_ || !heldFrame_) return Failed(RecordingError::kReadFailed, AVERROR(ENOMEM));
        if (ReadPackets() && Flush()) Finish();
        return result_;
    }

private:
    // Every packet of the file; false when the reading has to end.
    bool ReadPackets() {
        const int64_t fileSize = open_.format->pb ? avio_size(open_.format->pb) : -1;
        for (;;) {
            const int rc = av_read_frame(open_.format.get(), packet_.get());
            // A damaged or cut tail ends the recording there; a failing disk does not.
            if (rc == AVERROR_EOF) return true;
            if (rc == AVERROR_INVALIDDATA) {
                result_.endedEarly = true;
                return true;
            }
            if (rc == AVERROR(EAGAIN)) continue;
            if (rc < 0) return Failing(rc);
            const bool goOn = packet_->stream_index != open_.stream || Decode(*packet_);
            av_packet_unref(packet_.get());
            if (!goOn) return false;
            if (progress_ && fileSize > 0)
                progress_(std::min(1.0, static_cast<double>(avio_tell(open_.format->pb)) / fileSize));
        }
    }

    // One packet of the recording's stream: decoded, or its length of silence.
    bool Decode(const AVPacket& packet) {
        if (IsPauseFrame(open_.codec->codec_id, packet)) return ReceiveFrames() && Skipped(packet, false);
        const int rc = avcodec_send_packet(open_.codec.get(), &packet);
        if (Undecodable(rc)) {
            ++result_.skippedPackets;
            return ReceiveFrames() && Skipped(packet, true);
        }
        if (rc < 0 && rc != AVERROR(EAGAIN)) return Failing(rc);
        return ReceiveFrames();
    }

    // What the decoder and the resampler still hold, at the end of the file.
    bool Flush() {
        avcodec_send_packet(open_.codec.get(), nullptr);
        if (!ReceiveFrames() || !ReleaseHeld(kUnknown)) return false;
        if (!resampler_.Drain()) return Failing(resampler_.Code(), resampler_.Error());
        return Deliver();
    }

    void Finish() {
        // A file cut short of the length its container states is converted up to where it ends.
        const qint64 stated = source_.secondsStated ? source_.EstimatedSamples() : -1;
        if (stated > 0 && result_.samples + EarlyEndSlack(stated) < stated) result_.endedEarly = true;
        result_.sourceClipped = clips_.Clipped();
        result_.sourceClippedInRuns = clips_.InRuns();
        if (resampler_.Configured() > 1) result_.sourceRate = 0;
    }

    // Every frame the decoder has ready; false when the reading has to end.
    bool ReceiveFrames() {
        for (;;) {
            const int rc = avcodec_receive_frame(open_.codec.get(), frame_.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (Undecodable(rc)) {
                // Part of a packet, of no known length: the timestamp of the next frame places it.
                ++result_.skippedPackets;
                unplacedDamage_ = true;
                continue;
            }
            if (rc < 0) return Failing(rc);
            const bool taken = TakeFrame(*frame_);
            av_frame_unref(frame_.get());
            if (!taken) return false;
        }
    }

    // A decoded frame onto the timeline. The first timestamp sets where the timeline begins; a
    // frame that its timestamp puts further on is held until the next timestamp says whether
    // the gap is there, and one that does not follow on otherwise (broken, or overlapping what
    // came before) sets the beginning again.
    bool TakeFrame(AVFrame& frame) {
        if (source_.rate <= 0) source_.rate = frame.sample_rate;
        if (source_.channels <= 0) source_.channels = frame.ch_layout.nb_channels;
        if (!MatchSilence(frame)) return Failing(AVERROR(ENOMEM));
        const double start = StartOf(frame);
        if (!FillPending() || !ReleaseHeld(start)) return false;
        const double gap = start - origin_ - at_;
        const bool undecodable = std::exchange(unplacedDamage_, false);
        if (gap > kGapTolerance && gap <= Room()) {
            held_ = {gap, undecodable, true};
            av_frame_move_ref(heldFrame_.get(), &frame);
            return true;
        }
        if (!std::isnan(start) && !(std::fabs(gap) <= kGapTolerance)) origin_ = start - at_;
        return Play(frame);
    }

    // The held frame, after the silence of its gap where `next` (the start of the frame or
    // packet after it) follows on from it: a timestamp that jumps ahead and back again is a
    // container's guess gone wrong, not a gap.
    bool ReleaseHeld(double next) {
        if (!held_.holding) return true;
        held_.holding = false;
        AVFrame& frame = *heldFrame_;
        const double start = StartOf(frame);
        const double end = start + static_cast<double>(frame.nb_samples) / frame.sample_rate;
        bool goOn = true;
        if (std::fabs(next - end) <= kGapTolerance)
            goOn = Fill(held_.gap, held_.undecodable);
        else
            origin_ = start - at_;
        goOn = goOn && Play(frame);
        av_frame_unref(&frame);
        return goOn;
    }

    // A frame's own samples to the resampler.
    bool Play(AVFrame& frame) {
        clips_.Add(&frame);
        result_.sourceSamples += frame.nb_samples;
        result_.sourceRate = frame.sample_rate;
        if (!ZeroFrameNonNumbers(&frame, result_.nonNumbers)) return Failing(AVERROR(ENOMEM));
        if (!Resample(frame)) return false;
        at_ += static_cast<double>(frame.nb_samples) / frame.sample_rate;
        return true;
    }

    double StartOf(const AVFrame& frame) const {
        return frame.best_effort_timestamp == AV_NOPTS_VALUE ? kUnknown
                                                             : static_cast<double>(frame.best_effort_timestamp) * tick_;
    }

    // A packet the decoder makes nothing of: its length of silence, kept until the first frame
    // says in what format.
    bool Skipped(const AVPacket& packet, bool undecodable) {
        if (!ReleaseHeld(packet.pts == AV_NOPTS_VALUE ? kUnknown : static_cast<double>(packet.pts) * tick_))
            return false;
        if (packet.duration <= 0) {
            unplacedDamage_ = unplacedDamage_ || undecodable;
            return true;
        }
        const double seconds = static_cast<double>(packet.duration) * tick_;
        if (silence_->sample_rate > 0) return Fill(seconds, undecodable);
        if (!pending_.empty() && pending_.back().undecodable == undecodable)
            pending_.back().seconds += seconds;
        else
            pending_.push_back({seconds, undecodable});
        return true;
    }

    bool FillPending() {
        for (const Pending& p : pending_)
            if (!Fill(p.seconds, p.undecodable)) return false;
        pending_.clear();
        return true;
    }

    // How much silence the timeline still has room for at one place.
    double Room() const {
        if (!source_.secondsStated) return kLongestUnstatedGap;
        const qint64 stated = source_.EstimatedSamples();
        return static_cast<double>(stated + EarlyEndSlack(stated)) / kSampleRate - at_;
    }

    // The silence frame in the format of `frame`, for the silence around it. False when out of
    // memory.
    bool MatchSilence(const AVFrame& frame) {
        const int channels = frame.ch_layout.nb_channels;
        // A frame the resampler refuses ends the reading before anything is filled.
        if (frame.sample_rate <= 0 || channels <= 0) return true;
        if (silence_->format == frame.format && silence_->sample_rate == frame.sample_rate &&
            av_channel_layout_compare(&silence_->ch_layout, &frame.ch_layout) == 0)
            return true;
        av_frame_unref(silence_.get());
        silence_->format = frame.format;
        silence_->sample_rate = frame.sample_rate;
        silence_->nb_samples = kSilenceBlock;
        if (av_channel_layout_copy(&silence_->ch_layout, &frame.ch_layout) < 0 ||
            av_frame_get_buffer(silence_.get(), 0) < 0) {
            av_frame_unref(silence_.get());
            return false;
        }
        av_samples_set_silence(silence_->extended_data, 0, kSilenceBlock, channels,
                               static_cast<AVSampleFormat>(frame.format));
        return true;
    }

    // `seconds` of silence onto the timeline, noted as a stretch of the output.
    bool Fill(double seconds, bool undecodable) {
        const int rate = silence_->sample_rate;
        const int64_t count = std::llround(std::min(seconds, Room()) * rate);
        if (count <= 0) return true;
        const double end = at_ + static_cast<double>(count) / rate;
        Note({OutputAt(at_), OutputAt(end), undecodable});
        for (int64_t done = 0; done < count; done += kSilenceBlock) {
            silence_->nb_samples = static_cast<int>(std::min<int64_t>(kSilenceBlock, count - done));
            if (!Resample(*silence_)) return false;
        }
        result_.sourceSamples += count;
        at_ = end;
        return true;
    }

    static qint64 OutputAt(double seconds) { return std::llround(seconds * kSampleRate); }

    // Joined to the stretch before it when they meet and are of a kind.
    void Note(const FilledStretch& stretch) {
        std::vector<FilledStretch>& filled = result_.filled;
        if (!filled.empty() && filled.back().undecodable == stretch.undecodable && filled.back().end >= stretch.start)
            filled.back().end = std::max(filled.back().end, stretch.end);
        else
            filled.push_back(stretch);
    }

    bool Resample(const AVFrame& frame) {
        if (resampler_.Take(&frame, [this] { return Deliver(); })) return true;
        if (result_.error == RecordingError::kStopped) return false;
        return Failing(resampler_.Code(), resampler_.Error());
    }

    // Hands the resampler's output to the sink; false when the sink stopped the reading.
    bool Deliver() {
        const size_t count = resampler_.OutputCount();
        resampler_.Consumed();
        result_.samples += static_cast<qint64>(count);
        if (count == 0) return true;
        result_.stop = sink_(resampler_.Output().data(), count);
        if (result_.stop == SinkStop::kGoOn) return true;
        result_.error = RecordingError::kStopped;
        return false;
    }

    bool Failing(int code, const QString& detail = QString()) {
        Fail(result_, RecordingError::kReadFailed, code, detail);
        return false;
    }

    struct Pending {
        double seconds;
        bool undecodable;
    };
    struct Held {
        double gap = 0;
        bool undecodable = false;
        bool holding = false;
    };
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    OpenRecording& open_;
    RecordingSource& source_;
    const SampleSink& sink_;
    const ReadProgress& progress_;
    const double tick_;  // seconds of the stream's timestamps
    RecordingResult result_;
    std::unique_ptr<AVPacket, PacketFreer> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame_{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> silence_{av_frame_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> heldFrame_{av_frame_alloc()};
    Held held_;
    MonoResampler resampler_;
    ClipCounter clips_;
    double at_ = 0;  // seconds of the timeline handed to the resampler
    double origin_ = kUnknown;  // the timestamp where it begins
    std::vector<Pending> pending_;  // silence before the first frame
    bool unplacedDamage_ = false;   // since the last frame, of no known length
};

}  // namespace

MediaReason CommonReason(const RecordingResult& result) {
    const bool opening = result.error == RecordingError::kUnreadable;
    switch (result.code) {
    case AVERROR_INVALIDDATA: return opening ? MediaReason::kNotARecording : MediaReason::kDamaged;
    case AVERROR(EINVAL): return opening ? MediaReason::kNotARecording : MediaReason::kNone;
    case AVERROR_EOF: return MediaReason::kDamagedOrIncomplete;
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_PATCHWELCOME: return MediaReason::kNoDecoder;
    case AVERROR(EACCES):
    case AVERROR(EPERM): return MediaReason::kNoPermission;
    case AVERROR(ENOENT): return MediaReason::kMissing;
    case AVERROR(ENOMEM): return MediaReason::kNoMemory;
    case AVERROR(EIO): return MediaReason::kDiskError;
    default: return MediaReason::kNone;
    }
}

RecordingResult ProbeRecording(const QString& path, RecordingSource& source) {
    OpenRecording open;
    return Open(path, source, open);
}

RecordingResult ReadRecording(const QString& path, RecordingSource& source, const SampleSink& sink,
                              const ReadProgress& progress) {
    OpenRecording open;
    const RecordingResult opened = Open(path, source, open);
    if (opened.error != RecordingError::kNone) return opened;
    return Reader(open, source, sink, progress).Run();
}

bool ResampledEdges(int rate, qint64 count, size_t edge, std::vector<float>& start, std::vector<float>& end,
                    qint64& produced, const std::function<void()>& serve) {
    constexpr int kFrame = 16384;
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!frame || rate <= 0 || count <= 0) return false;
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = rate;
    frame->nb_samples = kFrame;
    av_channel_layout_default(&frame->ch_layout, 1);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    std::fill_n(reinterpret_cast<float*>(frame->data[0]), kFrame, 1.0f);
    start.clear();
    std::vector<float> last;  // a ring of the latest `edge`
    last.reserve(edge);
    size_t next = 0;
    produced = 0;
    MonoResampler resampler;
    auto keep = [&]() {
        const float* out = resampler.Output().data();
        produced += static_cast<qint64>(resampler.OutputCount());
        for (size_t i = 0; i < resampler.OutputCount(); ++i) {
            if (start.size() < edge) start.push_back(out[i]);
            if (last.size() < edge) last.push_back(out[i]);
            else last[next] = out[i];
            next = (next + 1) % std::max<size_t>(edge, 1);
        }
        resampler.Consumed();
        return true;
    };
    for (qint64 at = 0; at < count; at += kFrame) {
        frame->nb_samples = static_cast<int>(std::min<qint64>(kFrame, count - at));
        if (!resampler.Take(frame.get(), keep)) return false;
        serve();
    }
    if (!resampler.Drain()) return false;
    keep();
    end.assign(last.begin() + static_cast<ptrdiff_t>(last.size() < edge ? 0 : next), last.end());
    end.insert(end.end(), last.begin(), last.begin() + static_cast<ptrdiff_t>(last.size() < edge ? 0 : next));
    return true;
}
