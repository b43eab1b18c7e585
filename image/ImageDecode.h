#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "AudioImage.h"
#include "CommandResult.h"

// The signal the module plays for an audio image, as a 16 kHz mono 16-bit WAV recording, so
// that an image can be heard before it is downloaded.
namespace ImageDecodeText {
inline const Text kSuccess = TextOf("ImageDecode", "Done: WAV file written");
inline Text WriteFailed(const QString& path) {
    return TextOf("ImageDecode", "Cannot write the WAV file: %1").Arg(path).Kind("wav-not-written");
}
}  // namespace ImageDecodeText

// Success with kSuccess, or a file failure: a check message naming the image when it is not a
// valid image, WriteFailed(path) when the recording cannot be written (no part of it is
// left). An existing file at wavPath is replaced.
CommandResult DecodeImageToWav(const QString& imagePath, const QString& wavPath);

// An image's header and the samples the module plays for it, 16 kHz mono.
struct DecodedImage {
    AudioImageHeader header;
    int pages = 0;
    std::vector<int16_t> samples;
};

// Success without text, or a file failure with the check message naming the image.
CommandResult DecodeImage(const QString& imagePath, DecodedImage& decoded);

// Images played one after another as the module plays several files in a row: the samples
// end to end, `gapSamples` of silence between two, and where each image begins.
struct DecodedSentence {
    std::vector<int16_t> samples;
    std::vector<size_t> starts;  // of each image, in order
    int pages = 0;               // of all the images
};

// Adds one decoded image to the end of `sentence`, after `gapSamples` of silence when it is not
// the first.
void AppendToSentence(DecodedSentence& sentence, const DecodedImage& image, size_t gapSamples);

// Success without text, or the first image's failure (the check message naming it).
CommandResult DecodeSentence(const QStringList& imagePaths, size_t gapSamples, DecodedSentence& sentence);

// Writes 16 kHz mono samples as a WAV recording: success with kSuccess, or a file failure
// with WriteFailed(path) (no part of it left).
CommandResult WriteSamplesToWav(const std::vector<int16_t>& samples, const QString& wavPath);
