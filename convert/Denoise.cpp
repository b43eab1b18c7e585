#include "Denoise.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr size_t kFrame = 512;  // 32 ms at the 16 kHz of every conversion
constexpr size_t kHop = kFrame / 2;
constexpr size_t kBins = kFrame / 2 + 1;
// How much of the last frame's clean estimate goes into this one's.
constexpr double kSmoothing = 0.98;
constexpr size_t kServeFrames = 256;

using Complex = std::complex<double>;

// In-place radix-2 FFT of kFrame points; `inverse` without the 1/N.
void Fft(std::vector<Complex>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2 : -2) * M_PI / static_cast<double>(len);
        const Complex step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            Complex w(1);
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

std::vector<double> SqrtHann() {
    std::vector<double> w(kFrame);
    for (size_t i = 0; i < kFrame; ++i) w[i] = std::sin(M_PI * static_cast<double>(i) / kFrame);
    return w;
}

void Spectrum(const float* x, const std::vector<double>& window, std::vector<Complex>& out) {
    for (size_t i = 0; i < kFrame; ++i) out[i] = x[i] * window[i];
    Fft(out, false);
}

// The background's power in each bin: the mean over the frames inside its quiet stretches.
std::vector<double> NoiseSpectrum(const std::vector<float>& samples, const BackgroundFrames& background,
                                  const std::vector<double>& window) {
    std::vector<double> noise(kBins);
    std::vector<Complex> spectrum(kFrame);
    size_t frames = 0;
    for (size_t start : background.quiet)
        for (size_t at = start; at + kFrame <= start + background.frame && at + kFrame <= samples.size(); at += kHop) {
            Spectrum(samples.data() + at, window, spectrum);
            for (size_t k = 0; k < kBins; ++k) noise[k] += std::norm(spectrum[k]);
            ++frames;
        }
    for (double& p : noise) p /= static_cast<double>(std::max<size_t>(frames, 1));
    return noise;
}

}  // namespace

void ReduceNoise(std::vector<float>& samples, const BackgroundFrames& background,
                 const std::function<void()>& serve) {
    if (!background.Distinct() || samples.empty()) return;
    const std::vector<double> window = SqrtHann();
    const std::vector<double> noise = NoiseSpectrum(samples, background, window);
    const double floor = std::pow(10, kDenoiseFloorDb / 20);
    // Framed from a frame before the first sample to one past the last, so every sample lies
    // under two windows whose squares add up to 1.
    const size_t count = samples.size();
    std::vector<float> x(count + 2 * kFrame), y(x.size());
    std::copy(samples.begin(), samples.end(), x.begin() + kFrame);
    std::vector<Complex> spectrum(kFrame);
    std::vector<double> cleanPower(kBins);  // of the last frame's estimate
    size_t frames = 0;
    for (size_t at = 0; at + kFrame <= x.size(); at += kHop) {
        Spectrum(x.data() + at, window, spectrum);
        for (size_t k = 0; k < kBins; ++k) {
            const double power = std::norm(spectrum[k]);
            double gain = 1;
            if (noise[k] > 0) {
                const double post = power / noise[k];
                const double prior = kSmoothing * cleanPower[k] / noise[k] + (1 - kSmoothing) * std::max(post - 1, 0.0);
                gain = std::max(prior / (1 + prior), floor);
            }
            cleanPower[k] = gain * gain * power;
            spectrum[k] *= gain;
            if (k > 0 && k < kFrame / 2) spectrum[kFrame - k] = std::conj(spectrum[k]);
        }
        Fft(spectrum, true);
        for (size_t i = 0; i < kFrame; ++i)
            y[at + i] += static_cast<float>(spectrum[i].real() / kFrame * window[i]);
        if (serve && ++frames % kServeFrames == 0) serve();
    }
    // Silence stays silence: nothing of the frames around it leaks in.
    for (size_t i = 0; i < count; ++i)
        if (samples[i] != 0) samples[i] = y[kFrame + i];
}
