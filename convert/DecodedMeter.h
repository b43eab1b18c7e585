#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Adpcm.h"
#include "Loudness.h"

// What the module will play for the codes of an image, measured as they are written: the
// module's decoder with its clamps, so the figures are those of the preview and the waveform.
class DecodedMeter {
public:
    explicit DecodedMeter(int rate);

    // Codes as the image holds them, two a byte, the earlier in the low nibble.
    void Add(const uint8_t* codes, size_t bytes);

    // Loudness and peak of the decoded samples, full scale 32768.
    LevelMeasure Result() const;
    // Samples at the decoder's limits: played no louder than full scale.
    qint64 Clipped() const { return clipped_; }

private:
    AdpcmState state_;
    LoudnessMeter meter_;
    std::vector<int16_t> pcm_;
    std::vector<float> samples_;
    qint64 clipped_ = 0;
};
