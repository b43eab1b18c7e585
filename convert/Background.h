#pragma once

#include <cstddef>
#include <vector>

#include "Recording.h"

// The recording's background and its speech, told apart by level: 100 ms frames (whole periods
// of both 50 and 60 Hz mains), the quietest tenth taken for the background and the frames
// kSpeechOverBackgroundDb over it for the speech. Silence put in where the recording holds none
// of its own is none of its background; where its own quietest tenth is digital silence, it
// has no background.
constexpr double kBackgroundFrameSeconds = 0.1;
// Closer than this, the loudest frames are no louder than the background: nothing tells them apart.
constexpr double kBackgroundDistinctDb = 6;
constexpr double kSpeechOverBackgroundDb = 10;

struct BackgroundFrames {
    size_t frame = 0;            // samples in a frame
    std::vector<size_t> quiet;   // the first sample of each background frame
    double quietPower = 0;       // mean square of the background frames
    double speechPower = 0;      // of the speech frames (the loudest tenth where none stands out)
    bool Found() const { return !quiet.empty(); }
    // There is a background, and the speech stands out from it.
    bool Distinct() const;
};

BackgroundFrames FindBackground(const float* samples, size_t count, int rate,
                                const std::vector<FilledStretch>& filled = {});
// Mean square of `samples` over the background frames: the same stretches before and after a step.
double BackgroundPower(const BackgroundFrames& background, const float* samples);
// Mean square of the mains hum at `mainsHz` and its harmonics up to kHumTopHz in the background
// frames (each frame holds whole periods, so each harmonic falls on one bin).
double HumPower(const BackgroundFrames& background, const float* samples, int rate, int mainsHz);
// 10·log10, -inf for nothing.
double PowerDb(double meanSquare);
