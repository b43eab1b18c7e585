#pragma once

#include <QStringList>
#include <QtGlobal>
#include <cstddef>
#include <vector>

#include "DcFilter.h"
#include "Loudness.h"
#include "Trim.h"

// What the converted path did to the level beside the gain, for the report.
struct LevelReport {
    LevelDecision decision;
    double maxGainDb = kDefaultMaxGainDb;
    qint64 nonNumbers = 0;
    double dcOffset = 0;          // the mean before it was removed, full scale 1.0
    bool trimmed = false;
    double trimmedStart = 0;      // seconds cut at each end
    double trimmedEnd = 0;
    // Where the played peak went over the ceiling: places encoded again a little lower there,
    // and by how much at most.
    int peaksHeld = 0;
    double peaksHeldDb = 0;
    bool DcWasLarge() const;
};

// The same treatment of the samples in every pass of the converted path, before the gain:
// non-numbers to zero, DC removed, and what lies outside `keep` dropped.
class SampleConditioner {
public:
    SampleConditioner(int rate, bool removeDc, const TrimRange* keep = nullptr);

    // Changes the block in place; it may come out shorter (trimmed) or empty.
    void Process(std::vector<float>& block);
    // The same in place, nothing trimmed: for a conditioner without a range to keep.
    void Process(float* samples, size_t count);

    qint64 NonNumbers() const { return nonNumbers_; }
    double Offset() const { return filter_.Offset(); }

private:
    DcFilter filter_;
    bool removeDc_;
    const TrimRange* keep_;
    qint64 position_ = 0;
    qint64 nonNumbers_ = 0;
};

// The gain that brings a played peak of `playedPeakDb` down to `ceilingDb`, with a little
// to spare for the next encoding's own rounding; 0 when it is under already.
double PlayedPeakExcessDb(double playedPeakDb, double ceilingDb);

// The lines about levelling for the user: what held the gain, silence, non-numbers, DC, trim.
QStringList DescribeLevelling(const LevelReport& report, const LevelRequest& request, double loudness);
