#pragma once

#include <QtGlobal>
#include <cstddef>

// Removes a constant offset (and rumble) from a converted recording: a first-order high-pass
// well below speech, which leaves the voice band alone. It starts settled on the first sample,
// so an offset present from the start does not turn into a click.
class DcFilter {
public:
    static constexpr double kCornerHz = 20;
    // An offset this large (of full scale) is worth telling the user about.
    static constexpr double kLargeOffset = 0.01;

    explicit DcFilter(int rate);

    // Filters in place; the samples must be finite.
    void Process(float* samples, size_t count);

    // The mean of the samples before filtering, full scale 1.0.
    double Offset() const { return count_ > 0 ? sum_ / static_cast<double>(count_) : 0; }

private:
    double pole_;
    double previousIn_ = 0;
    double previousOut_ = 0;
    double sum_ = 0;
    qint64 count_ = 0;
};
