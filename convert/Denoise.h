#pragma once

#include <functional>
#include <vector>

#include "Background.h"

// Steady background noise lowered: a Wiener filter on 32 ms frames (half overlapping, square-
// root Hann windows, so that a filter of 1 gives back the samples), its noise spectrum measured
// on the recording's background frames, its gain smoothed from frame to frame (decision-
// directed, which keeps the remaining noise from warbling) and never under kDenoiseFloorDb:
// what is left of the noise keeps its colour.
constexpr double kDenoiseFloorDb = -12;

// Nothing is done without a background told apart from the speech. `serve` between blocks.
void ReduceNoise(std::vector<float>& samples, const BackgroundFrames& background,
                 const std::function<void()>& serve);
