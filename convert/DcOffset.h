#pragma once

#include <cstddef>
#include <vector>

// A constant offset taken out of a converted recording, and nothing else: the audio band stays
// as it was. The resampler carries an offset of the source as it carries a constant, ramped
// in and out by its filter at both ends, so the offset is taken out in that same shape: no
// step at either end.

// Smaller offsets (−46 dBFS) are left: their step at the ends is under the noise of an 8-bit
// recording, whose rounding alone can leave 0.4 %, and the encoders follow a constant at no cost.
constexpr double kDcThreshold = 0.005;
// Samples at each end where a resampler's filter may still shape a constant.
constexpr size_t kDcEdge = 4096;

// The mean of the samples, full scale 1.0.
double MeanOf(const float* samples, size_t count);

// Subtracts `offset` times the resampled constant: `start` and `end` are its first and last
// samples (empty where nothing was resampled), 1 between them.
void SubtractOffset(float* samples, size_t count, double offset, const std::vector<float>& start,
                    const std::vector<float>& end);
