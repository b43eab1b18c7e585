#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

// Finds where speech begins and ends in a recording, against the recording's own background:
// 10 ms frames are measured above the hum band (a high-pass at kTrimHighPassHz, so mains hum
// and rumble count little), the quietest tenth of them is taken for the background, and a
// frame is sound when it stands kTrimOverNoiseDb above it and within kTrimThresholdDb of the
// loudest frame. A recording whose loudest frame stands less than kTrimSpeechOverNoiseDb over
// its background is not trimmed: the ends of its speech cannot be told from its noise.
constexpr double kTrimThresholdDb = -45;
constexpr double kTrimOverNoiseDb = 10;
constexpr double kTrimSpeechOverNoiseDb = 20;
constexpr double kTrimHighPassHz = 100;
constexpr double kTrimMarginSeconds = 0.03;
// Shorter than this, a recording tells no background from its sound and is kept whole.
constexpr double kShortestTrimSeconds = 0.2;
// A burst of sound no longer than kClickSeconds that stands kClickGapSeconds or more of quiet
// away from the rest is a click, a tick or a key, not speech: it is cut with the silence, and
// the speech's ends are found against the speech's own loudest frame, not the click's. Alone
// in its recording, it is what there is to keep.
constexpr double kClickSeconds = 0.02;
constexpr double kClickGapSeconds = 0.15;

// The part of a recording to keep: samples [start, end).
struct TrimRange {
    qint64 start = 0;
    qint64 end = 0;
    bool Empty() const { return end <= start; }
    qint64 Length() const { return Empty() ? 0 : end - start; }
};

struct SpeechFound {
    enum class Outcome {
        kFound,   // `keep` is the speech with the margins
        kSilent,  // nothing above the silence floor: `keep` is empty
        kNoisy,   // speech too little above the background to find its ends: `keep` is everything
    };
    Outcome outcome = Outcome::kSilent;
    TrimRange keep;
    // The speech's loudest frame (a click's left out) over the background (infinite over
    // digital silence).
    double overNoiseDb = 0;
    // The clicks before and after the speech (empty when none), outside `keep`, and the loudest
    // sample in each and in the rest.
    TrimRange clickBefore;
    TrimRange clickAfter;
    double clickBeforePeak = 0;
    double clickAfterPeak = 0;
    double restPeak = 0;
};

// Takes the recording block by block.
class SpeechFinder {
public:
    explicit SpeechFinder(int rate);
    void Add(const float* samples, size_t count);
    // Samples [start, end) are none of the recording's own (silence put in their place): its
    // background is measured without them.
    void NotBackground(const TrimRange& range) { notBackground_.push_back(range); }
    // `silenceFloorDb`: a recording whose loudest frame is quieter than this (dBFS) is silent.
    SpeechFound Result(double silenceFloorDb) const;

private:
    struct HighPass {
        double b0, b1, b2, a1, a2, s1 = 0, s2 = 0;
    };

    // The energies the background is measured on: those of the recording's own frames.
    std::vector<double> BackgroundEnergies(const std::vector<double>& energies) const;

    int rate_;
    size_t frame_;
    HighPass filter_;
    std::vector<double> energies_;  // each frame's mean square above the hum band
    std::vector<float> peaks_;      // each frame's largest magnitude, as recorded
    double sum_ = 0;                // of the frame being filled
    float peak_ = 0;
    size_t fill_ = 0;
    qint64 samples_ = 0;
    std::vector<TrimRange> notBackground_;
};
