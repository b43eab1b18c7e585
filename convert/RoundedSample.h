#pragma once

#include <cstdint>

// A levelled sample (full scale 1.0) rounded to 16 bits, once, half away from zero: the samples
// of a 16-bit recording come back exactly. Beyond 16 bits is held at full scale; a NaN of a
// float recording is silence.
int16_t RoundedSample(float value);
