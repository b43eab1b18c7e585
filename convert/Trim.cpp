#include "Trim.h"

#include <algorithm>
#include <cmath>

SilenceFinder::SilenceFinder(int rate)
    : rate_(rate), blockSize_(static_cast<size_t>(std::max(1, rate / kBlocksPerSecond))) {}

void SilenceFinder::Add(const float* samples, size_t count) {
    samples_ += static_cast<qint64>(count);
    // A block's share at a time: the loop over its samples has nothing else to do.
    while (count > 0) {
        if (fill_ == 0) blockPeaks_.push_back(0);
        const size_t n = std::min(count, blockSize_ - fill_);
        float peak = blockPeaks_.back();
        for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
        blockPeaks_.back() = peak;
        samples += n;
        count -= n;
        fill_ = fill_ + n == blockSize_ ? 0 : fill_ + n;
    }
}

TrimRange SilenceFinder::Result(double silenceFloorDb) const {
    const float peak = blockPeaks_.empty() ? 0.0f : *std::max_element(blockPeaks_.begin(), blockPeaks_.end());
    if (peak <= 0 || 20 * std::log10(peak) < silenceFloorDb) return {};
    const float threshold = static_cast<float>(peak * std::pow(10.0, kTrimThresholdDb / 20));
    const auto loud = [threshold](float blockPeak) { return blockPeak >= threshold; };
    const auto first = std::find_if(blockPeaks_.begin(), blockPeaks_.end(), loud);
    const auto last = std::find_if(blockPeaks_.rbegin(), blockPeaks_.rend(), loud);
    const auto block = static_cast<qint64>(blockSize_);
    const auto margin = static_cast<qint64>(std::lround(kTrimMarginSeconds * rate_));
    TrimRange range;
    range.start = std::max<qint64>(0, (first - blockPeaks_.begin()) * block - margin);
    range.end = std::min(samples_, (blockPeaks_.rend() - last) * block + margin);
    return range;
}
