#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "AudioImage.h"
#include "CommandResult.h"

// The signal the module plays for an audio image, as a 16 kHz mono 16-bit WAV recording, so
// that an image can be heard before it is downloaded.
namespace ImageDecodeText {
inline const QString kSuccess = QStringLiteral("成功：已生成WAV文件");
inline const QString kWriteFailed = QStringLiteral("写入WAV文件失败：");  // followed by the path
}  // namespace ImageDecodeText

// Success with kSuccess, or a file failure: a check message naming the image when it is not a
// valid image, kWriteFailed + path when the recording cannot be written (no part of it is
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
