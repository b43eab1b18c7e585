#pragma once

#include "Adpcm.h"

// Full scale of a 16-bit sample: a level of 1.0.
constexpr float kFullScale = 32768.0f;

// The decoder's output runs between the 14-bit predictor's limits, back on the 16-bit scale. A
// sample there was clipped in the recording or clamped by the decoder: the module cannot play
// it any louder.
constexpr int kFullScaleLow = kAdpcmPredictorMin * kAdpcmOutputScale;
constexpr int kFullScaleHigh = kAdpcmPredictorMax * kAdpcmOutputScale;

constexpr bool AtFullScale(int decoded) {
    return decoded <= kFullScaleLow || decoded >= kFullScaleHigh;
}
