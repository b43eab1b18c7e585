/*
 * Turns the figures of a LevelReport, and the decision in it, into sentences for the user, and
 * works out how far a played peak must come down. DescribeLevelling appends a line for each
 * condition that holds, in a fixed order and each with its kind, so a recording with nothing to
 * remark on gives an empty list.
 */
#include "Levelling.h"

#include <algorithm>
#include <cmath>

namespace {

// A decoded peak is a multiple of 4 on the 16-bit scale; a few hundredths of a dB lets the
// next encoding land under the ceiling rather than on it again.
constexpr double kExcessSpareDb = 0.02;

// A figure with one decimal, as the report shows dB, LUFS and percentages.
QString OneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString Seconds(double value) {
    return QString::number(value, 'f', 2);
}

// A constant of ours as QString::arg shows a double.
QString Number(double value) {
    // Keeps the digits a constant needs: 0.05 stays 0.05 and -70 stays -70, where one decimal
    // would spoil the first.
    return QString::number(value);
}

}  // namespace

Text DescribeTrim(const LevelReport& report) {
    // Tested first, as the seconds cut and kept are not used then. Neither trimmed nor trimRefused
    // is looked at, so with nothing cut the other sentence shows 0.00 s at both ends.
    if (report.trimTooShort)
        return TextOf("ConversionReport", "The recording is shorter than %1 s; not trimmed")
            .Arg(Number(kShortestTrimSeconds));
    return TextOf("ConversionReport", "Trimmed: %1 s at the start, %2 s at the end, %3 s kept")
        .Arg(Seconds(report.trimmedStart))
        .Arg(Seconds(report.trimmedEnd))
        .Arg(Seconds(report.keptSeconds));
}

Text DescribeShortWord() {
    return TextOf("ConversionReport", "Loudness of a short word: shorter than %1 s, measured over its own length")
        .Arg(Number(kShortestLoudnessSeconds));
}

double PlayedPeakExcessDb(double playedPeakDb, double ceilingDb) {
    // A peak of -0.5 dB against a ceiling of -1 gives 0.52, the excess plus the spare; one exactly
    // on the ceiling gives 0.
    return playedPeakDb > ceilingDb ? playedPeakDb - ceilingDb + kExcessSpareDb : 0;
}

TextList DescribeLevelling(const LevelReport& report, const LevelRequest& request, double loudness) {
    TextList lines;
    const LevelDecision& d = report.decision;
    if (report.nonNumbers > 0)
        lines << TextOf("ConversionReport", "Samples that are not numbers: %1, read as zero")
                     .Arg(report.nonNumbers)
                     .Kind("non-number-samples");
    if (report.trimRefused)
        lines << TextOf("ConversionReport", "Not trimmed: the speech is only %1 dB above the background noise (%2 dB or more "
                                  "needed), so where it starts and ends cannot be found")
                     .Arg(OneDecimal(report.speechOverNoiseDb))
                     .Arg(Number(kTrimSpeechOverNoiseDb))
                     .Kind("trim-refused");
    if (report.clickCutStart)
        lines << TextOf("ConversionReport", "A short click at the start was trimmed away").Kind("click-trimmed");
    if (report.clickCutEnd)
        lines << TextOf("ConversionReport", "A short click at the end was trimmed away").Kind("click-trimmed");
    // Untrimmed, a click louder than the speech sets the gain wherever the peak does, unless
    // the cap held it lower still.
    const bool peakSetGain = d.limit == GainLimit::kCeiling ||
                        ((request.mode == LevelRequest::Mode::kPeak || d.byPeak) && d.limit != GainLimit::kCap);
    if (report.clickLeftStart && peakSetGain)
        lines << TextOf("ConversionReport", "A short click at the start limited the gain (trimming would cut it)")
                     .Kind("click-limited-gain");
    if (report.clickLeftEnd && peakSetGain)
        lines << TextOf("ConversionReport", "A short click at the end limited the gain (trimming would cut it)")
                     .Kind("click-limited-gain");
    // The sign of the offset is dropped: a mean of -0.012 reads as 1.2%.
    if (report.dcRemoved)
        lines << TextOf("ConversionReport", "DC offset: %1% of full scale, removed")
                     .Arg(OneDecimal(std::fabs(report.dcOffset) * 100))
                     .Kind("dc-offset-removed");
    // ChooseLevel sets byPeak only when loudness was asked for and the peak reached the silence
    // floor, so the other wording serves peak levelling, no levelling and near silence.
    if (std::isnan(loudness))
        lines << (d.byPeak ? TextOf("ConversionReport", "Shorter than %1 s: the loudness cannot be measured; levelled by peak")
                           : TextOf("ConversionReport", "Shorter than %1 s: the loudness cannot be measured"))
                     .Arg(Number(kShortestWordSeconds))
                     .Kind("loudness-unmeasurable");
    // ChooseLevel returns on silence before it sets a limit, so neither of the last two lines
    // joins this one.
    if (d.silence)
        lines << TextOf("ConversionReport", "The recording is close to silence (peak below %1 dBFS or under the loudness "
                                  "gate); its level is left as it is")
                     .Arg(Number(kSilenceFloorDb))
                     .Kind("near-silence");
    // With byPeak the gain was worked out from the peak, so the peak target is named even though
    // loudness was asked for.
    const Text target = request.mode == LevelRequest::Mode::kLoudness && !d.byPeak
                            ? TextOf("ConversionReport", "the loudness target of %1 LUFS").Arg(OneDecimal(request.loudness))
                            : TextOf("ConversionReport", "the peak target of %1 dBFS").Arg(OneDecimal(request.peak));
    // The arguments follow the marker numbers, not the reading order: the target fills %2 and the
    // shortfall %3.
    if (d.limit == GainLimit::kCap)
        lines << TextOf("ConversionReport", "The gain cap of +%1 dB held the gain back, %3 dB short of %2")
                     .Arg(OneDecimal(report.maxGainDb))
                     .Arg(target)
                     .Arg(OneDecimal(d.shortDb))
                     .Kind("gain-capped");
    // ChooseLevel gives this limit only for a measured loudness: at -24 LUFS with a peak of -4
    // dBFS, a target of -16 and a ceiling of -1, 8 dB is wanted, 3 fit, and the line says 5.0 dB
    // short.
    if (d.limit == GainLimit::kCeiling)
        lines << TextOf("ConversionReport", "The peak ceiling of %1 dBFS held the gain back, %3 dB short of %2")
                     .Arg(OneDecimal(request.peak))
                     .Arg(target)
                     .Arg(OneDecimal(d.shortDb))
                     .Kind("peak-capped");
    return lines;
}
