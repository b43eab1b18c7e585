#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Adpcm.h"

// The search encoder: the same codes, predictor, step table and clamps as the standard encoder,
// so the module plays its images unchanged, but each code is chosen by a trellis over the
// cheapest decoder states (about 45 on speech: the cheapest path in each bucket of predictors),
// to minimise the error of what the decoder plays over a whole stretch rather than of the next
// sample alone.

// Encodes `count` 16-bit samples into one code each (0..15) at `codes`, from `state` on, and
// leaves `state` where the decoder will be after the last code. With `played`, also writes what
// the search itself reckoned the decoder would play for each code. Long input is searched in
// segments on up to `threads` threads (0: one per processor); the codes are the same whatever
// the number. With `serve`, the calling thread searches nothing and calls it every few
// milliseconds while it waits: a window's thread stays responsive.
void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                       int16_t* played = nullptr, unsigned threads = 0,
                       const std::function<void()>& serve = {});

// The most samples the pair encoder takes at once: enough for a few segments per thread.
constexpr size_t kAdpcmSearchBlock = 65536;

// Encodes `pairs` pairs of samples into `pairs` bytes, the earlier sample of each pair in the
// low nibble, kAdpcmSearchBlock samples at a time.
void AdpcmSearchEncodePairs(AdpcmState& state, const int16_t* samples, size_t pairs, uint8_t* out,
                            unsigned threads = 0);
