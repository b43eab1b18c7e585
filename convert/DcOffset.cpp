/*
 * Measures a mean and subtracts an offset in place, shaped by the given ramps at both ends.
 */
#include "DcOffset.h"

#include <algorithm>

double MeanOf(const float* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += samples[i];
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

void SubtractOffset(float* samples, size_t count, double offset, const std::vector<float>& start,
                    const std::vector<float>& end) {
    const size_t head = std::min(start.size(), count);
    // The head takes its share first: 5000 samples with two ramps of 4096 leave 904 for the tail.
    const size_t tail = std::min(end.size(), count - head);
    for (size_t i = 0; i < head; ++i) samples[i] -= static_cast<float>(offset * start[i]);
    const auto constant = static_cast<float>(offset);
    for (size_t i = head; i < count - tail; ++i) samples[i] -= constant;
    // A shortened tail uses the last values of `end`.
    const size_t endFrom = end.size() - tail;
    for (size_t i = 0; i < tail; ++i) samples[count - tail + i] -= static_cast<float>(offset * end[endFrom + i]);
}
