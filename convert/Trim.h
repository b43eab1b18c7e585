#pragma once

#include <QtGlobal>
#include <cstddef>
#include <vector>

// Finds the silence at both ends of a recording: everything before the first and after the
// last sample that reaches kTrimThresholdDb under the recording's peak, less a margin. Room
// noise and breath fall under it, a soft consonant does not.
constexpr double kTrimThresholdDb = -45;
constexpr double kTrimMarginSeconds = 0.03;

// The part of a recording to keep: samples [start, end).
struct TrimRange {
    qint64 start = 0;
    qint64 end = 0;
    bool Empty() const { return end <= start; }
};

class SilenceFinder {
public:
    explicit SilenceFinder(int rate);

    void Add(const float* samples, size_t count);

    // Empty when no sample is above the silence floor.
    TrimRange Result(double silenceFloorDb) const;

private:
    // One maximum per millisecond: the cut is placed to within one, in 4 bytes per 16 samples.
    static constexpr int kBlocksPerSecond = 1000;

    int rate_;
    size_t blockSize_;
    std::vector<float> blockPeaks_;
    size_t fill_ = 0;
    qint64 samples_ = 0;
};
