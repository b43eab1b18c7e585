#pragma once

#include <QString>

#include "Adpcm.h"
#include "AudioImage.h"
#include "CommandResult.h"

class Ui;

constexpr int kMinPcmBytes = 256;
// The most that fits the largest valid image.
constexpr qint64 kMaxPcmBytes = kMaxImageData * kPcmBytesPerAdpcmByte;
constexpr int kProgressBytes = 65536;  // PCM bytes per progress step

// Texts the import ends with; WavRefusalText picks the one for a refusal.
namespace WavImportText {
inline const Text kSuccess = TextOf("WavImport", "WAV file imported.");
inline const Text kOpenFailed =
    TextOf("WavImport", "Cannot open the WAV file: check that it exists and is not in use.").Kind("wav-open-failed");
inline const Text kNotWav = TextOf("WavImport", "Not a valid WAV file.").Kind("wav-invalid");
inline const Text kNotPcm = TextOf("WavImport", "Not a PCM WAV file.").Kind("wav-not-pcm");
inline const Text kNotMono = TextOf("WavImport", "Not a mono WAV file.").Kind("wav-not-mono");
inline const Text kBadRate = TextOf("WavImport", "Unsupported sample rate.").Kind("wav-wrong-rate");
inline const Text kNot16Bit = TextOf("WavImport", "The samples are not 16-bit.").Kind("wav-not-16-bit");
inline const Text kTooShort =
    TextOf("WavImport", "The audio data must be at least %1 bytes.").Arg(kMinPcmBytes).Kind("wav-too-short");
inline const Text kTooLong = TextOf("WavImport", "The audio data must not exceed %1 bytes (about %2 minutes).")
                                 .Arg(kMaxPcmBytes)
                                 .Arg(qRound(kMaxPcmBytes / (kSampleRate * sizeof(int16_t) * 60.0)))
                                 .Kind("wav-too-long");
inline const Text kCreateFailed =
    TextOf("WavImport", "Cannot create the image: check the bin folder and the free disk space.")
        .Kind("image-create-failed");
inline const Text kReadFailed =
    TextOf("WavImport", "Reading the WAV file failed; no image written.").Kind("wav-read-failed");
inline const Text kWriteFailed =
    TextOf("WavImport", "Writing the image failed: check the bin folder and the free disk space.")
        .Kind("image-write-failed");
inline const Text kFilter = TextOf("WavImport", "Wave Files(*.wav)|*.wav");
}  // namespace WavImportText

// Why the import refused a recording or made no image.
enum class WavRefusalKind {
    kNone,
    kOpenFailed,    // no regular file we may read
    kNotWav,        // no RIFF WAVE with a whole fmt and a data chunk
    kNotPcm,        // found: the format tag
    kNotMono,       // found: the channels
    kBadRate,       // found: the sample rate
    kNot16Bit,      // found: the bytes per sample frame
    kTooShort,      // found: the whole sample pairs' bytes
    kTooLong,       // found: as kTooShort
    kCreateFailed,  // the image could not be created
    kReadFailed,    // the recording failed part way
    kWriteFailed,   // the image could not be written whole
};

struct WavRefusal {
    WavRefusalKind kind = WavRefusalKind::kNone;
    qint64 found = 0;  // the field's value that failed its test
    QString detail{};  // the file's own reason, for logs and JSON
};

// How an import ended: kSuccess, kNothing (the user kept the old image), or kFileFailure with
// its refusal.
struct WavImportResult {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    WavRefusal refusal{};
};

// The user's text for a refusal, with its kind.
Text WavRefusalText(WavRefusalKind kind);
// The result with its text, the refusal's detail beside it.
CommandResult WavImportMessage(const WavImportResult& result);

// Whether the import takes the recording: kNone, or the refusal it would end with.
WavRefusal CheckWavRecording(const QString& wavPath);

// Converts one recording into its image, imageFolder (ending in a separator) +
// ImageNameFor(wavPath). Asks before replacing an image and shows progress through `ui`. The
// image appears only when complete; on failure an old one stays. The refusal as a value.
WavImportResult ConvertWavToImage(const QString& wavPath, const QString& imageFolder, Ui& ui);

// The same with the text to show (none when the user kept the old image): into a folder
// (ending in a separator), or into AppDir + "bin/" as the window does.
CommandResult ConvertWavIntoFolder(const QString& wavPath, const QString& imageFolder, Ui& ui);
CommandResult ConvertWavIntoBin(const QString& wavPath, const QString& appDir, Ui& ui);

// The window's 导入WAV文件 command: the file dialog, the conversion into bin/, the message.
CommandResult ImportWavFileCommand(Ui& ui, const QString& appDir, const Text& caption);
