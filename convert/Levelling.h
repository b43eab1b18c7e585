#pragma once

#include <QStringList>
#include <QtGlobal>
#include <cstddef>
#include <vector>

#include "Loudness.h"
#include "Text.h"
#include "Trim.h"

// What the converted path did to the level beside the gain, for the report.
struct LevelReport {
    LevelDecision decision;
    double maxGainDb = kDefaultMaxGainDb;
    qint64 nonNumbers = 0;
    double dcOffset = 0;          // the recording's mean, full scale 1.0
    bool dcRemoved = false;       // taken out: it was at least kDcThreshold
    bool trimmed = false;
    double trimmedStart = 0;      // seconds cut at each end
    double trimmedEnd = 0;
    double keptSeconds = 0;
    bool trimTooShort = false;    // trimming asked for, the recording too short to tell its background
    bool trimRefused = false;     // trimming asked for, the speech too little above its background
    double speechOverNoiseDb = 0;
    // A click apart from the speech at either end: cut with the silence, or, left in (not
    // trimmed), louder than the speech, so that its peak is the one the gain answers to.
    bool clickCutStart = false;
    bool clickCutEnd = false;
    bool clickLeftStart = false;
    bool clickLeftEnd = false;
    // Where the played peak went over the ceiling: places encoded again a little lower there,
    // and by how much at most.
    int peaksHeld = 0;
    double peaksHeldDb = 0;
};

// The gain that brings a played peak of `playedPeakDb` down to `ceilingDb`, with a little
// to spare for the next encoding's own rounding; 0 when it is under already.
double PlayedPeakExcessDb(double playedPeakDb, double ceilingDb);

// What trimming cut and kept, or that the recording was too short to trim, for the user.
Text DescribeTrim(const LevelReport& report);

// That the loudness beside the gain is a short word's.
Text DescribeShortWord();

// The lines about levelling worth the user's attention, each with its kind: trimming refused,
// non-numbers, an offset taken out, too short to measure, silence, what held the gain.
TextList DescribeLevelling(const LevelReport& report, const LevelRequest& request, double loudness);
