#pragma once

#include <cstddef>

// Where a recording is cut, its background would start and stop at once: a click at each end of
// an image, and hiss that switches on and off at every join of a sentence. A raised-cosine fade
// of kFadeSeconds at each end takes it in and out smoothly; digital silence stays silence.
constexpr double kFadeSeconds = 0.008;

// Fades the first and last kFadeSeconds of `count` samples at `rate` in and out (each at most half
// of them): the first and last sample become zero.
void FadeEdges(float* samples, size_t count, int rate);
