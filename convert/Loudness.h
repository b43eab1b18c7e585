#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

#include "Decibels.h"

// Setting the level of a recording: EBU R128 loudness held under a peak ceiling, peak
// normalisation, or none. Samples are floats, full scale 1.0.

struct LevelRequest {
    enum class Mode { kNone, kLoudness, kPeak };
    Mode mode = Mode::kNone;
    double loudness = -16;  // LUFS, for kLoudness
    double peak = -1;       // dBFS: the ceiling for kLoudness, the target for kPeak
};

// What a recording measures: integrated loudness (LUFS, -inf for silence) and sample peak.
struct LevelMeasure {
    double loudness = 0;
    double peak = 0;  // the largest magnitude, linear
    qint64 samples = 0;
};

// Measures a 16 kHz mono stream block by block, in constant memory.
class LoudnessMeter {
public:
    explicit LoudnessMeter(int rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void Add(const float* samples, size_t count);
    LevelMeasure Result() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The gain in dB the request asks for, given what the recording measures; 0 for silence and
// for kNone.
double LevelGainDb(const LevelRequest& request, const LevelMeasure& measure);
