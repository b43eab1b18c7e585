/*
 * Cuts a recording into whole frames, sorts them by mean square and keeps where the quietest tenth
 * starts, with the mean power of the quiet and of the speech frames. BackgroundPower and HumPower
 * read those positions, not stored samples, so the same stretches can be measured again after a
 * change in place, as long as no samples are inserted or dropped. Powers stay linear until PowerDb
 * turns them into decibels.
 */
#include "Background.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Dehum.h"

namespace {

double MeanSquare(const float* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

// The mean square of the part of `samples` at `hz`: one bin of their DFT (Goertzel).
double ToneMeanSquare(const float* samples, size_t count, double hz, int rate) {
    const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A on the bin gives a power of (A·N/2)², so this comes to A²/2, the
    // sine's mean square.
    return 2 * power / (double(count) * double(count));
}

}  // namespace

bool BackgroundFrames::Distinct() const {
    // 6 dB is a power ratio of about 3.98. A quiet power of zero, digital silence, is refused
    // first, since any sound would exceed it.
    return quietPower > 0 && speechPower > quietPower * std::pow(10, kBackgroundDistinctDb / 10);
}

BackgroundFrames FindBackground(const float* samples, size_t count, int rate,
                                const std::vector<FilledStretch>& filled) {
    BackgroundFrames found;
    found.frame = static_cast<size_t>(rate * kBackgroundFrameSeconds);
    std::vector<std::pair<double, size_t>> frames;  // mean square, first sample
    // A tail shorter than a frame is left out. A rate under 10 gives a frame of 0 samples, which
    // would never advance.
    for (size_t at = 0; found.frame > 0 && at + found.frame <= count; at += found.frame) {
        const auto end = static_cast<qint64>(at + found.frame);
        const bool put = std::any_of(filled.begin(), filled.end(), [&](const FilledStretch& f) {
            // One filled sample within the frame is enough to drop it.
            return f.start < end && f.end > static_cast<qint64>(at);
        });
        if (!put) frames.push_back({MeanSquare(samples + at, found.frame), at});
    }
    if (frames.empty()) return found;
    std::sort(frames.begin(), frames.end());
    // At least one frame: 57 frames give 5, and 7 give 1.
    const size_t tenth = std::max<size_t>(1, frames.size() / 10);
    for (size_t i = 0; i < tenth; ++i) found.quiet.push_back(frames[i].second);
    found.quietPower = BackgroundPower(found, samples);
    double speech = 0;
    size_t speechFrames = 0;
    for (const auto& [power, at] : frames)
        if (power > found.quietPower * std::pow(10, kSpeechOverBackgroundDb / 10)) {
            speech += power;
            ++speechFrames;
        }
    // In an even recording no frame stands 10 dB out, so the loudest tenth serves as speech and
    // the division below has a count.
    if (speechFrames == 0) {
        for (size_t i = 0; i < tenth; ++i) speech += frames[frames.size() - 1 - i].first;
        speechFrames = tenth;
    }
    found.speechPower = speech / static_cast<double>(speechFrames);
    return found;
}

double BackgroundPower(const BackgroundFrames& background, const float* samples) {
    double sum = 0;
    for (size_t at : background.quiet) sum += MeanSquare(samples + at, background.frame);
    return background.Found() ? sum / static_cast<double>(background.quiet.size()) : 0;
}

double HumPower(const BackgroundFrames& background, const float* samples, int rate, int mainsHz) {
    double sum = 0;
    for (size_t at : background.quiet)
        for (int hz = mainsHz; hz <= kHumTopHz; hz += mainsHz)
            sum += ToneMeanSquare(samples + at, background.frame, hz, rate);
    return background.Found() ? sum / static_cast<double>(background.quiet.size()) : 0;
}

double PowerDb(double meanSquare) {
    return meanSquare > 0 ? 10 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}
