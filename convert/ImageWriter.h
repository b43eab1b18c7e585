#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Adpcm.h"

class QSaveFile;
class DecodedMeter;

enum class AdpcmEncoderKind { kStandard, kSearch };

// Writes an audio image from levelled float samples (full scale 1.0): rounds them to 16 bits
// once, encodes them a block at a time with either encoder, and puts the header in last, when
// the length is known. A false return means the file could not be written (its errorString()
// says why).
class ImageWriter {
public:
    // `played`, when given, gets every code written.
    ImageWriter(QSaveFile& image, AdpcmEncoderKind kind, DecodedMeter* played = nullptr);

    bool Begin();  // room for the header
    bool Add(const float* samples, size_t count);
    // The last block, a silent sample to make the pairs whole, the fill to whole pages and the
    // header naming the image `imageName`.
    bool Finish(const QString& imageName);

    qint64 DataLength() const { return written_; }
    qint64 Clipped() const { return clipped_; }  // samples beyond 16 bits, held at full scale

private:
    int16_t Rounded(float value);
    bool Flush();

    QSaveFile& image_;
    AdpcmEncoderKind kind_;
    DecodedMeter* played_;
    AdpcmState state_;
    std::vector<int16_t> samples_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> codes_;
    size_t fill_ = 0;
    qint64 written_ = 0;
    qint64 clipped_ = 0;
};
