#pragma once

#include <functional>
#include <vector>

// Mains hum taken out by subtracting it: in each 100 ms frame (whole periods of 50 and 60 Hz)
// the amplitude and phase of the mains frequency and of each harmonic up to kHumTopHz are
// measured; where a frame holds more than the background (speech), they are interpolated
// from the frames of background around it, so the speech's own partials at those frequencies
// stay; the hum so followed from frame to frame is subtracted sample by sample. A notch would
// carve every partial that glides across a mains harmonic and ring into the silence around it.
// Digital silence (a pause a phone coded as such) stays silence.
constexpr int kHumTopHz = 1000;

// `serve` is called between blocks.
void RemoveHum(std::vector<float>& samples, int rate, int mainsHz, const std::function<void()>& serve);
