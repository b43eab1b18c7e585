/*
 * Measures the integrated loudness of mono float samples with libebur128, fed block by block; a
 * null meter from a failed open passes through every call.
 */
#include <ebur128.h>

#include <limits>

#include "Media.h"

struct R128Meter {
    ebur128_state* state = nullptr;
};

R128Meter* R128Open(int rate) {
    // The histogram keeps memory fixed however long the recording is.
    ebur128_state* state =
        ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM);
    return state ? new R128Meter{state} : nullptr;
}

void R128Add(R128Meter* meter, const float* samples, size_t count) {
    if (meter) ebur128_add_frames_float(meter->state, samples, count);
}

double R128Loudness(R128Meter* meter) {
    // What a null meter reports, the same as silence.
    double loudness = -std::numeric_limits<double>::infinity();
    if (meter) ebur128_loudness_global(meter->state, &loudness);
    return loudness;
}

void R128Close(R128Meter* meter) {
    if (!meter) return;
    ebur128_destroy(&meter->state);
    delete meter;
}
