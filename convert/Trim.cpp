#include "Trim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kFramesPerSecond = 100;
constexpr double kBackgroundShare = 0.1;  // the quietest frames taken for the background
// Fewer frames than this tell no background from the sound: such a short recording is kept whole.
const auto kFewestFrames = static_cast<size_t>(std::lround(kShortestTrimSeconds * kFramesPerSecond));
// A burst's length is that of its frames within this of its loudest: the high-pass's own ring
// after a click is no part of it.
constexpr double kBurstCoreDb = 20;
// After a click, frames the high-pass still rings in: never taken for the speech's soft start.
constexpr size_t kClickRingFrames = 5;

// Frames [first, last] of a recording.
struct Frames {
    size_t first = 0;
    size_t last = 0;
};

double EnergyDb(double energy) {
    return energy > 0 ? 10 * std::log10(energy) : -std::numeric_limits<double>::infinity();
}

// The level a frame is sound at, as an energy.
double SoundThreshold(double loudestDb, double backgroundDb) {
    return std::pow(10.0, std::max(loudestDb + kTrimThresholdDb, backgroundDb + kTrimOverNoiseDb) / 10);
}

// The runs of sound frames, apart where `gap` quiet frames or more lie between them.
std::vector<Frames> Bursts(const std::vector<double>& energies, double threshold, size_t gap) {
    std::vector<Frames> bursts;
    for (size_t i = 0; i < energies.size(); ++i) {
        if (energies[i] < threshold) continue;
        if (bursts.empty() || i - bursts.back().last > gap)
            bursts.push_back({i, i});
        else
            bursts.back().last = i;
    }
    return bursts;
}

// A click: its loud part no longer than `frames`.
bool IsClick(const std::vector<double>& energies, const Frames& burst, size_t frames) {
    const auto from = energies.begin() + static_cast<ptrdiff_t>(burst.first);
    const auto to = energies.begin() + static_cast<ptrdiff_t>(burst.last) + 1;
    const double core = *std::max_element(from, to) * std::pow(10.0, -kBurstCoreDb / 10);
    const auto loud = [core](double e) { return e >= core; };
    const auto first = std::find_if(from, to, loud);
    const auto last = std::find_if(std::make_reverse_iterator(to), std::make_reverse_iterator(from), loud);
    return static_cast<size_t>(last.base() - first) <= frames;
}

}  // namespace

SpeechFinder::SpeechFinder(int rate)
    : rate_(rate), frame_(static_cast<size_t>(std::max(1, rate / kFramesPerSecond))) {
    // Second-order Butterworth.
    const double k = std::tan(M_PI * kTrimHighPassHz / rate);
    const double norm = 1 / (1 + M_SQRT2 * k + k * k);
    filter_ = {norm, -2 * norm, norm, 2 * (k * k - 1) * norm, (1 - M_SQRT2 * k + k * k) * norm};
}

void SpeechFinder::Add(const float* samples, size_t count) {
    if (count == 0) return;
    HighPass f = filter_;
    // Started as if the first sample had always been there: an offset at the start is no sound.
    if (samples_ == 0) {
        f.s1 = (f.b1 + f.b2) * samples[0];
        f.s2 = f.b2 * samples[0];
    }
    samples_ += static_cast<qint64>(count);
    while (count > 0) {
        const size_t n = std::min(count, frame_ - fill_);
        double sum = sum_;
        float peak = peak_;
        for (size_t i = 0; i < n; ++i) {
            const double in = samples[i];
            peak = std::max(peak, std::fabs(samples[i]));
            const double out = f.b0 * in + f.s1;
            f.s1 = f.b1 * in - f.a1 * out + f.s2;
            f.s2 = f.b2 * in - f.a2 * out;
            sum += out * out;
        }
        samples += n;
        count -= n;
        fill_ += n;
        sum_ = sum;
        peak_ = peak;
        if (fill_ == frame_) {
            energies_.push_back(sum_ / static_cast<double>(frame_));
            peaks_.push_back(peak_);
            sum_ = 0;
            peak_ = 0;
            fill_ = 0;
        }
    }
    filter_ = f;
}

std::vector<double> SpeechFinder::BackgroundEnergies(const std::vector<double>& energies) const {
    if (notBackground_.empty()) return energies;
    std::vector<bool> own(energies.size(), true);
    const auto frame = static_cast<qint64>(frame_);
    const auto count = static_cast<qint64>(energies.size());
    for (const TrimRange& range : notBackground_) {
        // A frame on the edge holds some of it, and the resampler spreads the edge.
        const qint64 first = std::max<qint64>(0, range.start / frame - 1);
        const qint64 end = std::min(count, (range.end + frame - 1) / frame + 1);
        for (qint64 i = first; i < end; ++i) own[static_cast<size_t>(i)] = false;
    }
    std::vector<double> kept;
    for (size_t i = 0; i < energies.size(); ++i)
        if (own[i]) kept.push_back(energies[i]);
    return kept.empty() ? energies : kept;
}

SpeechFound SpeechFinder::Result(double silenceFloorDb) const {
    std::vector<double> energies = energies_;
    std::vector<float> peaks = peaks_;
    if (fill_ > 0) {
        energies.push_back(sum_ / static_cast<double>(fill_));
        peaks.push_back(peak_);
    }
    SpeechFound found;
    if (energies.empty()) return found;
    const double loudest = EnergyDb(*std::max_element(energies.begin(), energies.end()));
    // A sine with its peak at the floor has half that square for its mean square.
    if (loudest < silenceFloorDb - 3) return found;

    found.outcome = SpeechFound::Outcome::kFound;
    if (energies.size() < kFewestFrames) {
        found.keep = {0, samples_};
        return found;
    }
    std::vector<double> sorted = BackgroundEnergies(energies);
    const auto quiet = sorted.begin() + static_cast<ptrdiff_t>(kBackgroundShare * static_cast<double>(sorted.size() - 1));
    std::nth_element(sorted.begin(), quiet, sorted.end());
    const double background = EnergyDb(*quiet);
    const auto noisy = [&](double overNoiseDb) {
        found.overNoiseDb = overNoiseDb;
        if (overNoiseDb >= kTrimSpeechOverNoiseDb) return false;
        found.outcome = SpeechFound::Outcome::kNoisy;
        found.keep = {0, samples_};
        return true;
    };
    if (noisy(loudest - background)) return found;
    const auto gap = static_cast<size_t>(std::lround(kClickGapSeconds * kFramesPerSecond));
    const auto clickFrames = static_cast<size_t>(std::lround(kClickSeconds * kFramesPerSecond)) + 1;
    const std::vector<Frames> bursts = Bursts(energies, SoundThreshold(loudest, background), gap);
    // The speech is bursts [from, to): the clicks apart from it at either end left out.
    size_t from = 0, to = bursts.size();
    while (to - from > 1 && IsClick(energies, bursts[from], clickFrames)) ++from;
    while (to - from > 1 && IsClick(energies, bursts[to - 1], clickFrames)) --to;
    size_t first = bursts[from].first, last = bursts[to - 1].last;
    const bool clicks = from > 0 || to < bursts.size();
    const auto frame = static_cast<qint64>(frame_);
    if (clicks) {
        const double speechLoudest = EnergyDb(*std::max_element(
            energies.begin() + static_cast<ptrdiff_t>(first), energies.begin() + static_cast<ptrdiff_t>(last) + 1));
        if (noisy(speechLoudest - background)) return found;
        // The speech's soft ends, under a louder click's threshold, found against the speech's own.
        const double threshold = SoundThreshold(speechLoudest, background);
        const size_t low = from > 0 ? bursts[from - 1].last + 1 + kClickRingFrames : 0;
        const size_t high = to < bursts.size() ? bursts[to].first - 1 : energies.size() - 1;
        for (size_t i = low; i < first; ++i)
            if (energies[i] >= threshold) {
                first = i;
                break;
            }
        for (size_t i = high; i > last; --i)
            if (energies[i] >= threshold) {
                last = i;
                break;
            }
        const auto span = [&](size_t a, size_t b) {
            return TrimRange{static_cast<qint64>(bursts[a].first) * frame,
                             std::min(samples_, static_cast<qint64>(bursts[b].last + 1) * frame)};
        };
        if (from > 0) found.clickBefore = span(0, from - 1);
        if (to < bursts.size()) found.clickAfter = span(to, bursts.size() - 1);
        for (size_t i = 0; i < peaks.size(); ++i) {
            double& peak = from > 0 && i <= bursts[from - 1].last          ? found.clickBeforePeak
                           : to < bursts.size() && i >= bursts[to].first ? found.clickAfterPeak
                                                                           : found.restPeak;
            peak = std::max<double>(peak, peaks[i]);
        }
    }
    const auto margin = static_cast<qint64>(std::lround(kTrimMarginSeconds * rate_));
    found.keep.start = std::max<qint64>(0, static_cast<qint64>(first) * frame - margin);
    found.keep.end = std::min(samples_, static_cast<qint64>(last + 1) * frame + margin);
    return found;
}
