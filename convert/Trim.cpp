#include "Trim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kFramesPerSecond = 100;
constexpr double kBackgroundShare = 0.1;  // the quietest frames taken for the background
const auto kFewestFrames = static_cast<size_t>(std::lround(kShortestTrimSeconds * kFramesPerSecond));

double EnergyDb(double energy) {
    return energy > 0 ? 10 * std::log10(energy) : -std::numeric_limits<double>::infinity();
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
        for (size_t i = 0; i < n; ++i) {
            const double in = samples[i];
            const double out = f.b0 * in + f.s1;
            f.s1 = f.b1 * in - f.a1 * out + f.s2;
            f.s2 = f.b2 * in - f.a2 * out;
            sum += out * out;
        }
        samples += n;
        count -= n;
        fill_ += n;
        sum_ = sum;
        if (fill_ == frame_) {
            energies_.push_back(sum_ / static_cast<double>(frame_));
            sum_ = 0;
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
    if (fill_ > 0) energies.push_back(sum_ / static_cast<double>(fill_));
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
    found.overNoiseDb = loudest - background;
    if (found.overNoiseDb < kTrimSpeechOverNoiseDb) {
        found.outcome = SpeechFound::Outcome::kNoisy;
        found.keep = {0, samples_};
        return found;
    }
    const double threshold =
        std::pow(10.0, std::max(loudest + kTrimThresholdDb, background + kTrimOverNoiseDb) / 10);
    const auto sound = [threshold](double e) { return e >= threshold; };
    const auto first = std::find_if(energies.begin(), energies.end(), sound);
    const auto last = std::find_if(energies.rbegin(), energies.rend(), sound);
    const auto frame = static_cast<qint64>(frame_);
    const auto margin = static_cast<qint64>(std::lround(kTrimMarginSeconds * rate_));
    found.keep.start = std::max<qint64>(0, (first - energies.begin()) * frame - margin);
    found.keep.end = std::min(samples_, (energies.rend() - last) * frame + margin);
    return found;
}
