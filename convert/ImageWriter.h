#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Adpcm.h"

class QSaveFile;

enum class AdpcmEncoderKind { kStandard, kSearch };

// A levelled sample (full scale 1.0) rounded to 16 bits, once, half away from zero: the samples
// of a 16-bit recording come back exactly. Beyond 16 bits is held at full scale; a NaN of a
// float recording is silence.
int16_t RoundedSample(float value);

// Encodes `count` samples into one code each (0..15) at `codes`, from `state` on, with either
// encoder; `state` ends where the decoder will be after the last code. `serve`, when given, is
// called every few milliseconds of a long search, from the calling thread.
void EncodeCodes(AdpcmEncoderKind kind, AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                 const std::function<void()>& serve = {});

// Writes an audio image of `codes` (one a sample, an even number of them) from the start of
// `image`: the header naming it `imageName`, the codes two a byte with the earlier in the low
// nibble, and the fill to whole pages. False when the file could not be written (its
// errorString() says why).
bool WriteAudioImage(QSaveFile& image, const std::vector<uint8_t>& codes, const QString& imageName);
