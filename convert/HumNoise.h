#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "Recording.h"
#include "Text.h"

// Hum and background noise: measured in every conversion, taken out on request (after the
// offset, before the speech is found), each removal reported with the level before and after,
// and suggested where it is within kSuggestWithinDb of the speech.
constexpr double kSuggestWithinDb = 30;

struct HumNoiseRequest {
    int dehumHz = 0;       // 0: hum left; 50 or 60: removed
    bool denoise = false;  // steady background lowered
};

// Levels in dBFS of the 16 kHz recording's background stretches; -inf where there is none.
struct HumNoiseReport {
    static constexpr double kNone = -std::numeric_limits<double>::infinity();
    int dehumHz = 0;
    double humBeforeDb = kNone, humAfterDb = kNone;
    bool denoise = false;
    bool denoised = false;  // false with denoise: no background told apart from the speech
    double backgroundBeforeDb = kNone, backgroundAfterDb = kNone;
    // Left in, within kSuggestWithinDb of the speech: how far under it (0: none found).
    int humFoundHz = 0;
    double humUnderDb = 0;
    bool noiseFound = false;
    double noiseUnderDb = 0;
};

// Measures hum and background (not in the silence put in), takes out what is asked, and says
// what it found.
void CleanHumAndNoise(std::vector<float>& samples, int rate, const std::vector<FilledStretch>& filled,
                      const HumNoiseRequest& request,
                      const std::function<void()>& serve, HumNoiseReport& report);

// What was removed, with the levels before and after, and what is worth removing, each with its kind.
TextList DescribeHumAndNoise(const HumNoiseReport& report);
