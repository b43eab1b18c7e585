#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Adpcm.h"

enum class AdpcmEncoderKind { kStandard, kSearch };

// Encodes `count` samples into one code each (0..15) at `codes`, from `state` on, with either
// encoder; `state` ends where the decoder will be after the last code. `serve`, when given, is
// called every few milliseconds of a long search, from the calling thread.
void EncodeCodes(AdpcmEncoderKind kind, AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                 const std::function<void()>& serve = {});
