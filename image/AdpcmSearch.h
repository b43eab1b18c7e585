#pragma once

#include <cstddef>
#include <cstdint>

#include "Adpcm.h"

// The search encoder: the same codes, predictor, step table and clamps as the standard encoder,
// so the module plays its images unchanged, but each code is chosen by a trellis over the best
// few encoder states to minimise the error of what the decoder plays over the whole block,
// rather than of the next sample alone.

// Encodes `count` 16-bit samples into one code each (0..15) at `codes`, from `state` on, and
// leaves `state` where the decoder will be after the last code. With `played`, also writes what
// the search itself reckoned the decoder would play for each code.
void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                       int16_t* played = nullptr);

// A trellis runs over this many samples, then settles on its best path: long enough that the
// cut costs nothing measurable, short enough that its bookkeeping stays in the cache.
constexpr size_t kAdpcmSearchBlock = 8192;

// Encodes `pairs` pairs of samples into `pairs` bytes, the earlier sample of each pair in the
// low nibble, one trellis per kAdpcmSearchBlock samples.
void AdpcmSearchEncodePairs(AdpcmState& state, const int16_t* samples, size_t pairs, uint8_t* out);
