/*
 * Scales one float sample and narrows it to 16 bits.
 */
#include "RoundedSample.h"

#include <cmath>

#include "FullScale.h"

// Range and NaN checks precede the cast, which is undefined for values int cannot hold.
int16_t RoundedSample(float value) {
    value *= kFullScale;
    if (value >= 32767.5f || value <= -32768.5f) return value > 0 ? 32767 : -32768;
    if (std::isnan(value)) return 0;
    return static_cast<int16_t>(static_cast<int>(value + (value < 0 ? -0.5f : 0.5f)));
}
