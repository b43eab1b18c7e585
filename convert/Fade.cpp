/*
 * Scales mirrored samples at both ends by one rising gain, in place.
 */
#include "Fade.h"

#include <algorithm>
#include <cmath>

void FadeEdges(float* samples, size_t count, int rate) {
    // Capped at half, the fades never overlap: 101 samples give at most 50 each.
    const size_t length = std::min(static_cast<size_t>(std::lround(kFadeSeconds * rate)), count / 2);
    for (size_t i = 0; i < length; ++i) {
        const auto gain = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / length));
        samples[i] *= gain;
        samples[count - 1 - i] *= gain;
    }
}
