#include "Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    double peak = 0;
    qint64 samples = 0;
};

LoudnessMeter::LoudnessMeter(int rate) : state_(std::make_unique<State>()) {
    // The histogram keeps the meter's memory fixed however long the recording is.
    state_->meter = ebur128_init(1, static_cast<unsigned long>(rate),
                                 EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM);
}

LoudnessMeter::~LoudnessMeter() {
    if (state_->meter) ebur128_destroy(&state_->meter);
}

void LoudnessMeter::Add(const float* samples, size_t count) {
    if (state_->meter) ebur128_add_frames_float(state_->meter, samples, count);
    // An infinity or NaN of a broken float recording is no level to set a gain by.
    float peak = static_cast<float>(state_->peak);
    for (size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > peak && magnitude <= std::numeric_limits<float>::max()) peak = magnitude;
    }
    state_->peak = peak;
    state_->samples += static_cast<qint64>(count);
}

LevelMeasure LoudnessMeter::Result() const {
    LevelMeasure measure;
    measure.loudness = -std::numeric_limits<double>::infinity();
    if (state_->meter) ebur128_loudness_global(state_->meter, &measure.loudness);
    measure.peak = state_->peak;
    measure.samples = state_->samples;
    return measure;
}

double LevelGainDb(const LevelRequest& request, const LevelMeasure& measure) {
    // Silence, or too little to gate, stays as it is rather than being raised without bound.
    if (request.mode == LevelRequest::Mode::kNone || measure.peak <= 0) return 0;
    const double ceiling = request.peak - GainToDb(measure.peak);
    if (request.mode == LevelRequest::Mode::kPeak) return ceiling;
    if (!std::isfinite(measure.loudness)) return 0;
    return std::min(request.loudness - measure.loudness, ceiling);
}
