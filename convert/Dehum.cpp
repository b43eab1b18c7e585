#include "Dehum.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "Background.h"

namespace {

using Complex = std::complex<double>;

// A frame louder than this over the quietest tenth's mean holds more than the background.
constexpr double kTeachingOverQuiet = 2;  // 3 dB
constexpr size_t kServeHumFrames = 64;

// Each harmonic's amplitude and phase in each frame: 2/N times its DFT bin, the phase counted
// from the recording's first sample.
std::vector<Complex> HumOfFrames(const std::vector<float>& x, size_t frame, size_t frames,
                                 const std::vector<double>& omega, std::vector<double>& power,
                                 const std::function<void()>& serve) {
    const size_t harmonics = omega.size();
    std::vector<Complex> hum(frames * harmonics);
    std::vector<Complex> turn(harmonics), phasor(harmonics);
    for (size_t k = 0; k < harmonics; ++k) turn[k] = std::polar(1.0, -omega[k]);
    for (size_t f = 0; f < frames; ++f) {
        const size_t start = f * frame;
        for (size_t k = 0; k < harmonics; ++k) phasor[k] = std::polar(1.0, -omega[k] * static_cast<double>(start));
        Complex* c = &hum[f * harmonics];
        for (size_t n = start; n < start + frame; ++n) {
            const double v = x[n];
            power[f] += v * v;
            for (size_t k = 0; k < harmonics; ++k) {
                c[k] += v * phasor[k];
                phasor[k] *= turn[k];
            }
        }
        for (size_t k = 0; k < harmonics; ++k) c[k] *= 2.0 / static_cast<double>(frame);
        if (serve && f % kServeHumFrames == kServeHumFrames - 1) serve();
    }
    return hum;
}

// Frames louder than the background take their hum from the nearest background frames on
// both sides, in a straight line between them. Frames of digital silence tell nothing.
void BridgeLoudFrames(std::vector<Complex>& hum, const std::vector<double>& power, size_t harmonics) {
    const size_t frames = power.size();
    std::vector<double> sorted;
    for (double p : power)
        if (p > 0) sorted.push_back(p);
    if (sorted.empty()) return;
    std::sort(sorted.begin(), sorted.end());
    const size_t tenth = std::max<size_t>(1, sorted.size() / 10);
    double quiet = 0;
    for (size_t i = 0; i < tenth; ++i) quiet += sorted[i];
    quiet /= static_cast<double>(tenth);
    std::vector<size_t> teaching;
    for (size_t f = 0; f < frames; ++f)
        if (power[f] > 0 && power[f] <= quiet * kTeachingOverQuiet) teaching.push_back(f);
    // The quietest frame always teaches.
    size_t next = 0;  // the first teaching frame after f
    for (size_t f = 0; f < frames; ++f) {
        while (next < teaching.size() && teaching[next] < f) ++next;
        if (next < teaching.size() && teaching[next] == f) continue;
        const size_t after = next < teaching.size() ? teaching[next] : teaching.back();
        const size_t before = next > 0 ? teaching[next - 1] : after;
        const double w = after > before ? static_cast<double>(f - before) / static_cast<double>(after - before) : 0;
        for (size_t k = 0; k < harmonics; ++k)
            hum[f * harmonics + k] = (1 - w) * hum[before * harmonics + k] + w * hum[after * harmonics + k];
    }
}

}  // namespace

void RemoveHum(std::vector<float>& samples, int rate, int mainsHz, const std::function<void()>& serve) {
    const size_t frame = static_cast<size_t>(rate * kBackgroundFrameSeconds);
    const size_t frames = frame > 0 ? samples.size() / frame : 0;
    if (frames == 0 || mainsHz <= 0) return;
    std::vector<double> omega;
    for (int hz = mainsHz; hz <= kHumTopHz && 2 * hz < rate; hz += mainsHz) omega.push_back(2 * M_PI * hz / rate);
    const size_t harmonics = omega.size();
    std::vector<double> power(frames);
    std::vector<Complex> hum = HumOfFrames(samples, frame, frames, omega, power, serve);
    BridgeLoudFrames(hum, power, harmonics);
    // Each sample's hum from the two frames whose middles it lies between (the first and last
    // half frames from the nearest one).
    std::vector<Complex> turn(harmonics), phasor(harmonics);
    for (size_t k = 0; k < harmonics; ++k) turn[k] = std::polar(1.0, omega[k]);
    for (size_t n = 0; n < samples.size(); ++n) {
        if (n % frame == 0) {
            for (size_t k = 0; k < harmonics; ++k) phasor[k] = std::polar(1.0, omega[k] * static_cast<double>(n));
            if (serve && n / frame % kServeHumFrames == kServeHumFrames - 1) serve();
        }
        const double at = (static_cast<double>(n) + 0.5) / static_cast<double>(frame) - 0.5;
        const size_t left = at <= 0 ? 0 : std::min(static_cast<size_t>(at), frames - 1);
        const size_t right = std::min(left + 1, frames - 1);
        const double w = std::clamp(at - static_cast<double>(left), 0.0, 1.0);
        double h = 0;
        for (size_t k = 0; k < harmonics; ++k) {
            const Complex c = (1 - w) * hum[left * harmonics + k] + w * hum[right * harmonics + k];
            h += (c * phasor[k]).real();
            phasor[k] *= turn[k];
        }
        if (samples[n] != 0) samples[n] -= static_cast<float>(h);  // silence stays silence
    }
}
