#pragma once

#include <QString>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "AudioImage.h"

// Any recording FFmpeg reads (WAV of any kind, MP3, M4A/AAC, FLAC, Ogg, Opus, AMR), streamed
// as 16 kHz mono float samples: the channels averaged, resampled by soxr, nothing rounded.


// What the recording was before conversion.
struct RecordingSource {
    QString format;        // the container, e.g. "mp3", "mov,mp4,m4a,3gp,3g2,mj2", "wav"
    QString codec;         // e.g. "mp3", "aac", "pcm_f32le"
    int rate = 0;
    int channels = 0;
    double seconds = -1;   // from the container; negative when it does not say
    bool secondsStated = false;  // the container states them (not a guess from the bit rate)
    // Samples at 16 kHz the container's duration stands for; -1 when unknown.
    qint64 EstimatedSamples() const {
        return seconds < 0 ? -1 : static_cast<qint64>(std::ceil(seconds * kSampleRate));
    }
};

// Why a sink stopped the reading; kGoOn lets it go on.
enum class SinkStop {
    kGoOn,
    kTooLong,      // more samples than an image holds
    kInterrupted,  // the user asked to stop
    kWriteFailed,  // what the samples went into could not be written
};

// Gets each block of samples and says whether the reading goes on.
using SampleSink = std::function<SinkStop(const float* samples, size_t count)>;
// Gets the share of the file read so far, 0..1.
using ReadProgress = std::function<void(double done)>;

enum class RecordingError {
    kNone,
    kMissing,      // nothing there, or a link to nothing
    kNoPermission, // there, but not ours to read
    kNotAFile,     // a folder, a pipe, a device
    kUnreadable,   // no demuxer or decoder takes it; `detail` says why
    kNoAudio,      // a file without an audio stream
    kReadFailed,   // it failed part way
    kStopped,      // the sink said stop; `stop` says why
    kNoConverter,  // the conversion plug-in could not be loaded; `detail` says why
};

// Silence put into the recording where its timeline holds no samples of its own: a pause a
// phone coded as silence frames, a gap in its timestamps, or packets that could not be decoded.
// Samples [start, end) at 16 kHz.
struct FilledStretch {
    qint64 start = 0;
    qint64 end = 0;
    bool undecodable = false;  // in place of damaged packets
};

struct RecordingResult {
    RecordingError error = RecordingError::kNone;
    QString detail;   // FFmpeg's reason, for kUnreadable and kReadFailed
    int code = 0;     // FFmpeg's error code with it
    SinkStop stop = SinkStop::kGoOn;  // for kStopped
    qint64 samples = 0;  // handed to the sink
    qint64 nonNumbers = 0;  // samples of the recording that were not numbers, read as zero
    qint64 skippedPackets = 0;  // damaged packets: the decoder could not decode them
    std::vector<FilledStretch> filled;  // in order, none touching another of its kind
    bool endedEarly = false;    // the file ends before its stated length, or in damage
    // Samples of the recording's own (each channel's) at its full scale, and those of them in
    // runs of two or more: clipped before it reached us.
    qint64 sourceClipped = 0;
    qint64 sourceClippedInRuns = 0;
    // What went into the resampler: samples per channel at `sourceRate`; the rate is 0 when the
    // stream changed its format part way.
    qint64 sourceSamples = 0;
    int sourceRate = 0;
};

// A failure's reason where it is a common one; the front ends say it in the user's words.
enum class MediaReason {
    kNone,                 // none of these: FFmpeg's own words in `detail` say it
    kNotARecording,        // no demuxer takes it
    kDamaged,              // invalid data part way
    kDamagedOrIncomplete,  // it ends where it should not
    kNoDecoder,            // no decoder for its codec (the source's `codec`)
    kNoPermission,
    kMissing,
    kNoMemory,
    kDiskError,
};

// The common reason of a failure (not a recording, damaged, no decoder for its codec, no
// permission, ...); kNone otherwise. FFmpeg's own words stay in `detail`.
MediaReason CommonReason(const RecordingResult& result);

// Opens the recording and describes it without decoding it.
RecordingResult ProbeRecording(const QString& path, RecordingSource& source);

// Decodes the whole recording into `sink`, in blocks of a few thousand samples, on its own
// timeline: silence of their length where it has pauses, gaps or damage.
RecordingResult ReadRecording(const QString& path, RecordingSource& source, const SampleSink& sink,
                              const ReadProgress& progress = nullptr);

// What the reader's resampler makes of a constant 1 lasting `count` samples at `rate`: 1 in the
// middle, its filter's edges at both ends. The first and last `edge` samples of it into `start`
// and `end`, and how many it made in all into `produced`; false when it could not be made.
// `serve` is called between its blocks.
bool ResampledEdges(int rate, qint64 count, size_t edge, std::vector<float>& start, std::vector<float>& end,
                    qint64& produced, const std::function<void()>& serve);
