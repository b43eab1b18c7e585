#pragma once

#include <QString>
#include <limits>

#include "AdpcmEncoder.h"
#include "AudioImage.h"
#include "CommandResult.h"
#include "HumNoise.h"
#include "Levelling.h"
#include "Loudness.h"
#include "Recording.h"
#include "StopToken.h"

class SlotList;
class Ui;

// Any recording into an audio image: read, mixed to mono, resampled to 16 kHz, levelled,
// rounded to 16 bits once, and encoded by either encoder.
constexpr qint64 kMaxRecordingSamples = kMaxImageData * kAdpcmSamplesPerByte;  // what the largest valid image holds

namespace RecordingImportText {
inline const Text kSuccess = TextOf("RecordingImport", "Recording imported.");
inline const Text kFilter = TextOf(
    "RecordingImport", "Recordings|*.wav *.mp3 *.m4a *.aac *.flac *.ogg *.oga *.opus *.amr *.3gp|All files(*.*)|*.*");
}  // namespace RecordingImportText

// Why a conversion wrote no image.
enum class RecordingRefusal {
    kNone,
    kMissing, kNoPermission, kNotAFile,  // the recording
    kUnreadable, kNoAudio, kNoSamples, kTooLong, kReadFailed, kAllSilence,
    kNoConverter,   // the conversion plug-in could not be loaded
    kInterrupted,   // 取消 or Ctrl-C
    kKeptOldImage,  // the user chose to keep the image there
    kCreateFailed, kWriteFailed,  // the image
    kFailed,        // the conversion itself (no memory, no thread to run on): the reason in the detail
};

struct RecordingOptions {
    LevelRequest level;
    AdpcmEncoderKind encoder = AdpcmEncoderKind::kStandard;
    bool trim = false;      // cut the silence at both ends
    bool removeDc = true;   // an offset of at least kDcThreshold is taken out
    int dehumHz = 0;        // mains hum removed at 50 or 60 Hz and its harmonics; 0: left in
    bool denoise = false;   // steady background noise reduced
    StopToken stop{};  // besides the screen's 取消: the conversion ends, writing nothing
};

// What a conversion did.
struct RecordingReport {
    RecordingSource source;
    qint64 sourceSamples = 0;  // the whole recording at 16 kHz, before trimming
    qint64 samples = 0;   // at 16 kHz, in the image
    double gainDb = 0;
    // Of what the module plays: the image decoded, its clamps included.
    double peakDb = -std::numeric_limits<double>::infinity();
    double loudness = -std::numeric_limits<double>::infinity();  // LUFS; NaN: too short
    bool loudnessShortWord = false;  // measured as a short word, under a block
    qint64 clipped = 0;   // samples at the decoder's limits
    // Samples of the recording's own at its full scale (clipped before it reached us), each
    // channel's counted, at its own rate; and those of them in runs of two or more.
    qint64 sourceClipped = 0;
    qint64 sourceClippedInRuns = 0;
    LevelReport levelling;
    HumNoiseReport humNoise;
    qint64 skippedPackets = 0;  // damaged packets: silence in their place where their length is known
    std::vector<FilledStretch> filled;  // silence put in where the recording holds none of its own
    bool endedEarly = false;    // the file ends before its stated length, or in damage
    AdpcmEncoderKind encoder = AdpcmEncoderKind::kStandard;
    QString image;        // the image's path
    RecordingRefusal refusal = RecordingRefusal::kNone;  // why no image was written
    MediaReason reason = MediaReason::kNone;  // the refusal's common reason, where it has one
};

// Why a common failure of the media libraries happened (not a recording, damaged, no decoder
// for its codec, ...), in the user's words with its kind; empty for any other.
Text MediaReasonText(MediaReason reason, const RecordingSource& source);
// The user's text for a refusal of the recording at `path`, with its kind; `why` is the
// reason in the user's words where there is one.
Text RecordingRefusalText(RecordingRefusal refusal, const QString& path, const Text& why = Text());

// Converts the recording into imageFolder (ending in a separator) + ImageNameFor(path). Asks
// before replacing an image, shows progress. Fails with a text naming the recording, leaving
// any old image as it was; kNothing without text when the user kept the old image. Whatever
// throws inside, the `ui` too, ends as such a failure, every thread of the conversion ended.
CommandResult ConvertRecordingInto(const QString& path, const QString& imageFolder,
                                   const RecordingOptions& options, Ui& ui, RecordingReport& report);

// The report in lines for the user: format and length → 16 kHz mono, gain, level of what the
// module plays, clipping in the recording and in what is played, what held the gain and what
// was removed (against the request), encoder.
TextList ConversionLines(const RecordingReport& report, const LevelRequest& request);
// The same as one text, a line each.
Text DescribeConversion(const RecordingReport& report, const LevelRequest& request);
// The warning for the stretches filled with silence in place of damaged packets, empty when
// there are none: "Warning: audio at 1.2–2.2 s could not be decoded; filled with silence".
Text UndecodableFilledWarning(const RecordingReport& report);
// Of those lines, the ones worth the user's attention, each with its kind: what went wrong in
// the recording or held the levelling back.
TextList ConversionWarnings(const RecordingReport& report, const LevelRequest& request);

// The window's import settings as it starts: R128 loudness under a -1 dBFS ceiling, the search
// encoder, the silence at both ends trimmed, hum and noise left in.
RecordingOptions WindowRecordingOptions();

// The pop-up menu item: picks any recording, converts it into bin/ with `options` and puts the
// image into `slot` (0 = none selected: nothing happens). Returns whether the slot changed.
bool ImportAnyRecordingCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                               const Text& caption, const RecordingOptions& options);
// The title of the dialog that picks recordings for `slot`.
Text ChooseRecordingTitle(const Text& caption, int slot);
