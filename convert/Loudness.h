#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

#include "Decibels.h"

// Setting the level of a recording: EBU R128 loudness held under a peak ceiling, peak
// normalisation, or none. Samples are floats, full scale 1.0.

constexpr double kDefaultMaxGainDb = 30;
// A peak this low is dither or the hiss of an idle input: such a recording is left as it is
// rather than raised into loud noise.
constexpr double kSilenceFloorDb = -70;
// R128 gates 400 ms blocks: a shorter recording has no integrated loudness.
constexpr double kShortestLoudnessSeconds = 0.4;
// A shorter one is measured as a short word: the K-weighted energy over its own length, so
// that a digit plays as loud as a sentence at the same target. Under this there is too little
// of it to be a word, and nothing is measured.
constexpr double kShortestWordSeconds = 0.05;

struct LevelRequest {
    enum class Mode { kNone, kLoudness, kPeak };
    Mode mode = Mode::kNone;
    double loudness = -16;  // LUFS, for kLoudness
    double peak = -1;       // dBFS: the ceiling for kLoudness, the target for kPeak
    double maxGain = kDefaultMaxGainDb;  // dB, never exceeded
};

// What a recording measures. Loudness is in LUFS, -inf for silence and NaN when the recording
// is too short to measure.
struct LevelMeasure {
    double loudness = 0;
    bool shortWord = false;  // shorter than a block: the loudness is the short word's
    double peak = 0;  // the largest magnitude, linear
    qint64 samples = 0;
    qint64 nonNumbers = 0;  // NaN and infinite samples, measured as zero
};

// Measures a mono stream block by block, in constant memory.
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

// The loudness of a sound shorter than a block over its own length: what the momentary meter
// reads with the whole sound centred in its window, raised by the silence around it.
double ShortWordLoudness(const float* samples, size_t count, int rate);

// Replaces the samples that are not finite numbers by zero; returns how many there were.
qint64 ZeroNonNumbers(float* samples, size_t count);

// What held the gain below the one the target asks for.
enum class GainLimit { kNone, kCeiling, kCap };

// What set the gain: nothing (no levelling, or silence), the loudness, a short word's
// loudness, or the peak (asked for, or the sound too short for any loudness).
enum class LevelledBy { kNone, kLoudness, kShortWord, kPeak };

struct LevelDecision {
    double gainDb = 0;
    GainLimit limit = GainLimit::kNone;
    double shortDb = 0;     // how far the gain stays under the one the target asks for
    bool silence = false;   // at the silence floor: left as it is
    bool byPeak = false;    // loudness asked for, too short to measure: levelled to the ceiling
    bool shortWord = false; // loudness asked for and measured as a short word
    LevelledBy by = LevelledBy::kNone;
};

// The gain the request asks for, given what the recording measures, within the cap.
LevelDecision ChooseLevel(const LevelRequest& request, const LevelMeasure& measure);
