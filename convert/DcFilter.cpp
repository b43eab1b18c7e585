/*
 * High-passes samples in place, carrying filter state and running sum between calls, so a
 * recording may arrive in blocks.
 */
#include "DcFilter.h"

#include <cmath>

DcFilter::DcFilter(int rate) : pole_(std::exp(-2 * M_PI * kCornerHz / rate)) {}

void DcFilter::Process(float* samples, size_t count) {
    if (count == 0) return;
    // Makes the first output 0, whatever the offset.
    if (count_ == 0) previousIn_ = samples[0];
    for (size_t i = 0; i < count; ++i) {
        const double in = samples[i];
        sum_ += in;
        previousOut_ = in - previousIn_ + pole_ * previousOut_;
        previousIn_ = in;
        samples[i] = static_cast<float>(previousOut_);
    }
    count_ += static_cast<qint64>(count);
}
