#include "Loudness.h"

#include "Media.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

struct LoudnessMeter::State {
    R128Meter* meter = nullptr;
    int rate = 0;
    double peak = 0;
    qint64 samples = 0;
    qint64 nonNumbers = 0;
    std::vector<float> clean;
};

LoudnessMeter::LoudnessMeter(int rate) : state_(std::make_unique<State>()) {
    state_->rate = rate;
    state_->meter = R128Open(rate);
}

LoudnessMeter::~LoudnessMeter() {
    R128Close(state_->meter);
}

qint64 ZeroNonNumbers(float* samples, size_t count) {
    qint64 found = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            samples[i] = 0;
            ++found;
        }
    }
    return found;
}

void LoudnessMeter::Add(const float* samples, size_t count) {
    // One NaN would make the whole recording's energy NaN, read as silence: a block with any is
    // measured from a copy with them zeroed.
    const float* clean = samples;
    if (!std::all_of(samples, samples + count, [](float v) { return std::isfinite(v); })) {
        state_->clean.assign(samples, samples + count);
        state_->nonNumbers += ZeroNonNumbers(state_->clean.data(), count);
        clean = state_->clean.data();
    }
    R128Add(state_->meter, clean, count);
    float peak = static_cast<float>(state_->peak);
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(clean[i]));
    state_->peak = peak;
    state_->samples += static_cast<qint64>(count);
}

LevelMeasure LoudnessMeter::Result() const {
    LevelMeasure measure;
    measure.samples = state_->samples;
    measure.peak = state_->peak;
    measure.nonNumbers = state_->nonNumbers;
    if (static_cast<double>(measure.samples) < kShortestLoudnessSeconds * state_->rate) {
        measure.loudness = std::numeric_limits<double>::quiet_NaN();
        return measure;
    }
    measure.loudness = R128Loudness(state_->meter);
    return measure;
}

LevelDecision ChooseLevel(const LevelRequest& request, const LevelMeasure& measure) {
    LevelDecision decision;
    if (request.mode == LevelRequest::Mode::kNone) return decision;
    const double peakDb = GainToDb(measure.peak);
    if (peakDb < kSilenceFloorDb) {
        decision.silence = true;
        return decision;
    }
    const double toCeiling = request.peak - peakDb;
    double wanted = toCeiling;
    GainLimit limit = GainLimit::kNone;
    if (request.mode == LevelRequest::Mode::kLoudness) {
        if (std::isnan(measure.loudness)) {
            decision.byPeak = true;
        } else if (!std::isfinite(measure.loudness)) {
            // Too little above the absolute gate to measure: no level to set a gain by.
            decision.silence = true;
            return decision;
        } else {
            wanted = request.loudness - measure.loudness;
            if (toCeiling < wanted) limit = GainLimit::kCeiling;
        }
    }
    double gain = std::min(wanted, toCeiling);
    if (gain > request.maxGain) {
        gain = request.maxGain;
        limit = GainLimit::kCap;
    }
    decision.gainDb = gain;
    decision.limit = limit;
    decision.shortDb = limit == GainLimit::kNone ? 0 : wanted - gain;
    return decision;
}
