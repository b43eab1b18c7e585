/*
 * Measures a recording as it streams past and chooses its gain. LoudnessMeter::Add feeds the R128
 * meter while it tracks the peak, the length and the first block of samples; Result then picks the
 * way to measure by the length. ChooseLevel turns that measure and the request into a gain, what
 * held it back and by how much. Samples zeroed in Add for not being finite still count toward the
 * length.
 */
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
    std::vector<float> head;  // the first block's worth, for a short word
};

namespace {

size_t BlockSamples(int rate) {
    return static_cast<size_t>(kShortestLoudnessSeconds * rate);
}

}  // namespace

double ShortWordLoudness(const float* samples, size_t count, int rate) {
    std::vector<float> block(std::max(BlockSamples(rate), count), 0.0f);
    // For 0.1 s at 16000 Hz, 1600 samples start at 2400 in a block of 6400, and 10 * log10(4),
    // about 6 dB, is added below. A sound as long as a block or longer gets no padding and no
    // correction.
    std::copy(samples, samples + count, block.begin() + static_cast<ptrdiff_t>((block.size() - count) / 2));
    R128Meter* meter = R128Open(rate);
    R128Add(meter, block.data(), block.size());
    const double loudness = R128Loudness(meter);
    R128Close(meter);
    // The block's energy spread over the word's own length: a digit said as loud as a sentence
    // then measures as loud, where the block alone reads it quieter the shorter it is.
    return loudness + 10 * std::log10(static_cast<double>(block.size()) / static_cast<double>(std::max<size_t>(count, 1)));
}

LoudnessMeter::LoudnessMeter(int rate) : state_(std::make_unique<State>()) {
    state_->rate = rate;
    state_->meter = R128Open(rate);
}

// Defined here, where State is complete, as the unique_ptr to it needs. That pointer frees the
// State but not the meter, which has to be closed explicitly.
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
    std::vector<float>& head = state_->head;
    const size_t wanted = BlockSamples(state_->rate);
    // Takes no more than the room left, so head stops growing at one block however long the
    // recording is.
    if (head.size() < wanted) head.insert(head.end(), clean, clean + std::min(count, wanted - head.size()));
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
    // At 16000 Hz, fewer than 800 samples give NaN, 800 to 6399 a short word, and 6400 or more the
    // integrated loudness.
    if (static_cast<double>(measure.samples) < kShortestWordSeconds * state_->rate) {
        measure.loudness = std::numeric_limits<double>::quiet_NaN();
        return measure;
    }
    if (static_cast<double>(measure.samples) < kShortestLoudnessSeconds * state_->rate) {
        // Below a block's length, head still holds the entire recording.
        measure.loudness = ShortWordLoudness(state_->head.data(), state_->head.size(), state_->rate);
        measure.shortWord = true;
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
        // NaN is tested first because it is not finite either and would pass for silence below;
        // wanted then stays the gain to the ceiling.
        if (std::isnan(measure.loudness)) {
            decision.byPeak = true;
        } else if (!std::isfinite(measure.loudness)) {
            // Too little above the absolute gate to measure: no level to set a gain by.
            decision.silence = true;
            return decision;
        } else {
            decision.shortWord = measure.shortWord;
            wanted = request.loudness - measure.loudness;
            if (toCeiling < wanted) limit = GainLimit::kCeiling;
        }
    }
    double gain = std::min(wanted, toCeiling);
    // The cap comes last and replaces a ceiling limit: with 44 dB wanted, 39 to the ceiling and
    // the default cap, the gain is 30, the limit kCap and shortDb 14.
    if (gain > request.maxGain) {
        gain = request.maxGain;
        limit = GainLimit::kCap;
    }
    decision.by = request.mode == LevelRequest::Mode::kPeak || decision.byPeak ? LevelledBy::kPeak
                  : decision.shortWord                                          ? LevelledBy::kShortWord
                                                                                : LevelledBy::kLoudness;
    decision.gainDb = gain;
    decision.limit = limit;
    decision.shortDb = limit == GainLimit::kNone ? 0 : wanted - gain;
    return decision;
}
