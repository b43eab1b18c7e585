/*
 * Checks level measurement, gain choice, offset removal, speech finding, edge fades and the
 * metering of ADPCM codes, on signals computed in memory. Small generators make tones, repeatable
 * noise, bumps and silence at one shared rate, and joining them puts each part at a known second,
 * so expected positions and gains can be worked out by hand. Level tests run a signal through a
 * fresh meter and pass its measure on to the gain choice. Meters and finders are given the whole
 * signal in order, sometimes in pieces, before their result is read. No state passes from one test
 * to another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Adpcm.h"
#include "DcOffset.h"
#include "DecodedMeter.h"
#include "Fade.h"
#include "Levelling.h"
#include "Loudness.h"
#include "Trim.h"

namespace levels_test {

constexpr int kRate = 16000;

std::vector<float> Tone(double seconds, double amplitude, double hz = 440) {
    // Rounded, not truncated: a product such as 0.399 * 16000 may land just under 6384 in floating
    // point and would lose a sample.
    std::vector<float> x(static_cast<size_t>(std::lround(seconds * kRate)));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate));
    return x;
}

// Repeatable noise: the same seed gives the same samples on each run, so tolerances can be tight.
// Two stretches in one recording take different seeds so that they are not copies of each other.
std::vector<float> Noise(double seconds, double peak, uint32_t seed = 5) {
    std::vector<float> x(static_cast<size_t>(std::lround(seconds * kRate)));
    for (float& v : x) {
        // Unsigned arithmetic wraps at 2^32 by definition, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 lie in [0, 1), so the sample lies in [-peak, peak).
        // The low bits of such a generator repeat quickly and are dropped.
        v = static_cast<float>(peak * ((seed >> 8) / double(1 << 24) * 2 - 1));
    }
    return x;
}

// Lengths add up in order, so a part starts at the sum of the seconds before it; the expected
// positions below are such sums.
std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

LevelMeasure Measure(const std::vector<float>& x) {
    LoudnessMeter meter(kRate);
    meter.Add(x.data(), x.size());
    return meter.Result();
}

TEST(LevelsTest, NotANumberIsCountedAndMeasuredAsZero) {
    std::vector<float> x = Tone(1, 0.5);
    const LevelMeasure clean = Measure(x);
    // 100 * 440 / 16000 is 2.75 cycles, so this sample sat on the tone's negative peak, -0.5. The
    // tone repeats every 400 samples, so sample 500 still holds that peak and the measured one
    // must not move.
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    const LevelMeasure dirty = Measure(x);
    EXPECT_EQ(dirty.nonNumbers, 2);
    EXPECT_NEAR(dirty.loudness, clean.loudness, 0.01);
    EXPECT_FLOAT_EQ(static_cast<float>(dirty.peak), static_cast<float>(clean.peak));
}

// 10 ms is too short even for the short-word measure: loudness is NaN and shortWord stays false,
// so a caller has only the peak to go by.
TEST(LevelsTest, ShortSoundHasPeakButNoLoudness) {
    const LevelMeasure tone = Measure(Tone(0.01, DbToGain(-3)));
    EXPECT_TRUE(std::isnan(tone.loudness));
    EXPECT_FALSE(tone.shortWord);
    EXPECT_NEAR(GainToDb(tone.peak), -3, 0.05);
    EXPECT_TRUE(std::isfinite(Measure(Tone(0.4, 0.5)).loudness));
}

// A word shorter than a block measures as loud as the same sound held for a second: its energy
// over its own length, whatever that length, and no step at the block's length.
TEST(LevelsTest, AShortWordMeasuresAsLoudAsTheSameSoundHeld) {
    const double held = Measure(Tone(1, 0.3, 1000)).loudness;
    // 0.399 s is 6384 samples and 0.4 s is 6400: two nearly equal lengths that would show a jump
    // where the way of measuring changes.
    for (double seconds : {0.06, 0.15, 0.25, 0.399, 0.4}) {
        SCOPED_TRACE(seconds);
        const LevelMeasure word = Measure(Tone(seconds, 0.3, 1000));
        EXPECT_EQ(word.shortWord, seconds < kShortestLoudnessSeconds);
        EXPECT_NEAR(word.loudness, held, 0.2);
    }
}

TEST(LevelsTest, GainIsChosenWithinCeilingAndCap) {
    using Mode = LevelRequest::Mode;
    struct Case {
        const char* what;
        std::vector<float> samples;
        LevelRequest request;
        double gainDb;  // NAN: not checked exactly
        GainLimit limit;
        bool silence;
        bool byPeak;
    };
    const LevelRequest loud{Mode::kLoudness, -16, -1};
    const LevelRequest peak{Mode::kPeak, -16, -1};
    // The gains follow from the peaks. Hiss at -60 dBFS needs 59 dB to reach -1, so it stops at
    // the 30 dB cap unless the request raises the cap to 70. A tone of 0.1 is at -20 dBFS: 17 dB
    // takes it to -3, and a ceiling of -1 allows 19. The 10 ms tone has no loudness, so its peak
    // goes from -13 to -1, 12 dB, even though loudness was asked for.
    const std::vector<Case> cases = {
        {"dithered silence, peak", Noise(5, 2.0 / 32768), peak, 0, GainLimit::kNone, true, false},
        {"dithered silence, loudness", Noise(5, 2.0 / 32768), loud, 0, GainLimit::kNone, true, false},
        {"-60 dBFS hiss, peak", Noise(5, DbToGain(-60)), peak, 30, GainLimit::kCap, false, false},
        {"-60 dBFS hiss, loudness", Noise(5, DbToGain(-60)), loud, 30, GainLimit::kCap, false, false},
        {"hiss under a larger cap", Noise(5, DbToGain(-60)), {Mode::kPeak, -16, -1, 70}, 59, GainLimit::kNone,
         false, false},
        {"a tone to -3 dBFS", Tone(1, 0.1), {Mode::kPeak, -16, -3}, -3 + 20, GainLimit::kNone, false, false},
        {"a tone held by the ceiling", Tone(1, 0.1), {Mode::kLoudness, -3, -1}, 19, GainLimit::kCeiling, false,
         false},
        {"10 ms tone levelled by peak", Tone(0.01, DbToGain(-13)), loud, 12, GainLimit::kNone, false, true},
        {"no request", Noise(5, DbToGain(-60)), {}, 0, GainLimit::kNone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelMeasure measure = Measure(c.samples);
        const LevelDecision d = ChooseLevel(c.request, measure);
        EXPECT_NEAR(d.gainDb, c.gainDb, 0.05);
        EXPECT_EQ(d.limit, c.limit);
        EXPECT_EQ(d.silence, c.silence);
        EXPECT_EQ(d.byPeak, c.byPeak);
        if (c.limit == GainLimit::kNone) {
            EXPECT_EQ(d.shortDb, 0);
        } else if (c.request.mode == Mode::kLoudness) {
            // What is missing from the target after the limited gain. If the tone measured -23, a
            // target of -3 would ask for 20 dB; the ceiling grants 19, leaving 1 dB short.
            EXPECT_NEAR(d.shortDb, c.request.loudness - measure.loudness - d.gainDb, 1e-9);
        }
    }
}

// The resampler's constant: ramped in at the start and out at the end.
TEST(LevelsTest, OffsetIsTakenOutInTheShapeItCameIn) {
    const std::vector<float> tone = Tone(0.5, 0.3, 150);
    std::vector<float> start(100), end(100);
    for (size_t i = 0; i < 100; ++i) {
        start[i] = static_cast<float>(i) / 100;
        end[i] = static_cast<float>(99 - i) / 100;
    }
    std::vector<float> x = tone;
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += 0.25f * (i < 100 ? start[i] : i >= x.size() - 100 ? end[i - (x.size() - 100)] : 1.0f);
    // 150 Hz over 0.5 s is 75 whole cycles, so the tone adds nothing to the mean. Each ramp sums
    // to 49.5 instead of 100, giving 0.25 * 7899 / 8000 = 0.247, hence the loose tolerance.
    EXPECT_NEAR(MeanOf(x.data(), x.size()), 0.25, 0.01);
    // The exact 0.25 is passed, not the mean just measured, which the ramps pull down; only so can
    // the tone come back to within 1e-6.
    SubtractOffset(x.data(), x.size(), 0.25, start, end);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], tone[i], 1e-6) << i;
    // Shorter than the two edges: the start's edge holds the whole shape.
    std::vector<float> shortOne(start.begin(), start.begin() + 60);
    SubtractOffset(shortOne.data(), shortOne.size(), 1.0, start, end);
    for (float v : shortOne) EXPECT_EQ(v, 0.0f);
}

TEST(LevelsTest, SpeechIsFoundAgainstTheRecordingsOwnBackground) {
    // Room noise 50 dB under the peak around a tone with a soft start 40 dB under it.
    const std::vector<float> x = Join({Noise(0.8, DbToGain(-53)), Tone(0.05, DbToGain(-43)),
                                       Tone(1, DbToGain(-3)), Noise(1.1, DbToGain(-53), 9)});
    std::vector<float> hum = Join({std::vector<float>(kRate), Tone(1, DbToGain(-3)), std::vector<float>(kRate)});
    // Copied before the loop adds the mains tone, so this signal gets the offset alone.
    std::vector<float> offset = hum;
    const std::vector<float> mains = Tone(3, DbToGain(-3 - 32), 50);
    for (size_t i = 0; i < hum.size(); ++i) {
        hum[i] += mains[i];
        offset[i] += 0.3f;
    }
    std::vector<float> noisy = Join({Noise(1, DbToGain(-15)), Tone(1, DbToGain(-3))});
    using Outcome = SpeechFound::Outcome;
    struct Case {
        const char* what;
        std::vector<float> samples;
        Outcome outcome;
        double start, end;  // seconds
    };
    // The 0.03 s is the margin kept on either side of the speech: the soft start at 0.8 s and the
    // end at 0.8 + 0.05 + 1 = 1.85 s are widened by it. The lone 10 ms tone has no room for
    // margins, so its range stops at the recording's ends. A noisy recording is kept whole, and a
    // silent one gives an empty range at 0.
    const std::vector<Case> cases = {
        {"speech with a soft start", x, Outcome::kFound, 0.8 - 0.03, 1.85 + 0.03},
        {"mains hum 32 dB under the peak", hum, Outcome::kFound, 1 - 0.03, 2 + 0.03},
        {"an offset", offset, Outcome::kFound, 1 - 0.03, 2 + 0.03},
        {"10 ms tone alone", Tone(0.01, DbToGain(-3)), Outcome::kFound, 0, 0.01},
        {"noise 12 dB under the tone", noisy, Outcome::kNoisy, 0, 2},
        {"digital silence", std::vector<float>(kRate), Outcome::kSilent, 0, 0},
        {"dithered silence", Noise(1, 2.0 / 32768), Outcome::kSilent, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeechFinder finder(kRate);
        // Feeding two uneven pieces checks that the finder carries its state between calls. The 10
        // ms tone has only 160 samples, so its second piece is empty.
        const size_t split = std::min<size_t>(777, c.samples.size());
        finder.Add(c.samples.data(), split);
        finder.Add(c.samples.data() + split, c.samples.size() - split);
        const SpeechFound found = finder.Result(kSilenceFloorDb);
        EXPECT_EQ(found.outcome, c.outcome);
        EXPECT_NEAR(found.keep.start / double(kRate), c.start, 0.011);
        EXPECT_NEAR(found.keep.end / double(kRate), c.end, 0.011);
        if (c.outcome == Outcome::kNoisy) {
            EXPECT_NEAR(found.overNoiseDb, 12, 3);
        }
    }
}

// A half-sine bump: a click, a tick, a key.
std::vector<float> Bump(double seconds, double amplitude) {
    std::vector<float> x(static_cast<size_t>(std::lround(seconds * kRate)));
    // The half-sample shift keeps the bump symmetric with no zero at either end. At 2 ms it has 32
    // samples, the largest sin(pi * 15.5 / 32) = 0.9988, which is why the click's peak is compared
    // with 1 to within 0.01.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(amplitude * std::sin(M_PI * (i + 0.5) / x.size()));
    return x;
}

std::vector<float> Silence(double seconds) {
    return std::vector<float>(static_cast<size_t>(std::lround(seconds * kRate)));
}

TEST(LevelsTest, AClickApartFromTheSpeechIsNoPartOfIt) {
    const std::vector<float> click = Bump(0.002, 1);
    const std::vector<float> word = Tone(0.5, DbToGain(-20));
    // A quiet word with a breathy start 35 dB under it: found against the word, not the click.
    const std::vector<float> quiet = Join({Tone(0.05, DbToGain(-75)), Tone(0.5, DbToGain(-40))});
    struct Case {
        const char* what;
        std::vector<float> samples;
        double start, end;              // the speech, seconds
        double clickBefore, clickAfter;  // where the click is; 0: none
    };
    // In the third case the word starts at 0.3 + 0.002 + 0.648 = 0.95 s, ends 0.55 s later at 1.5,
    // and the second click follows at 1.7. A 50 ms beep, a click only 0.1 s from the word and a
    // tick with nothing else around it count as speech, so no click is expected there.
    const std::vector<Case> cases = {
        {"a click 0.39 s before the word", Join({Silence(0.6), click, Silence(0.388), word, Silence(0.5)}), 1, 1.5,
         0.6, 0},
        {"a click 0.3 s after the word", Join({Silence(0.5), word, Silence(0.3), click, Silence(0.4)}), 0.5, 1, 0, 1.3},
        {"clicks at both ends of a quiet word",
         Join({Silence(0.3), click, Silence(0.648), quiet, Silence(0.2), click, Silence(0.3)}), 0.95, 1.5, 0.3, 1.7},
        {"a 50 ms beep 0.39 s before the word",
         Join({Silence(0.56), Tone(0.05, DbToGain(-6), 1000), Silence(0.39), word, Silence(0.5)}), 0.56, 1.5, 0, 0},
        {"a 12 ms tick alone", Join({Silence(0.5), Tone(0.012, DbToGain(-3), 1000), Silence(0.5)}), 0.5, 0.52, 0, 0},
        {"a click 0.1 s before the word", Join({Silence(0.9), click, Silence(0.098), word, Silence(0.5)}), 0.9, 1.5,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeechFinder finder(kRate);
        finder.Add(c.samples.data(), c.samples.size());
        const SpeechFound found = finder.Result(kSilenceFloorDb);
        ASSERT_EQ(found.outcome, SpeechFound::Outcome::kFound);
        EXPECT_NEAR(found.keep.start / double(kRate), c.start - kTrimMarginSeconds, 0.011);
        EXPECT_NEAR(found.keep.end / double(kRate), c.end + kTrimMarginSeconds, 0.011);
        EXPECT_EQ(found.clickBefore.Empty(), c.clickBefore == 0);
        EXPECT_EQ(found.clickAfter.Empty(), c.clickAfter == 0);
        if (c.clickBefore > 0) {
            EXPECT_NEAR(found.clickBefore.start / double(kRate), c.clickBefore, 0.011);
            EXPECT_NEAR(found.clickBeforePeak, 1, 0.01);
        }
        if (c.clickAfter > 0) {
            EXPECT_NEAR(found.clickAfter.start / double(kRate), c.clickAfter, 0.011);
        }
        if (c.clickBefore > 0 || c.clickAfter > 0) {
            // The words peak at 0.1 or 0.01, so a click of nearly 1 left in the rest would show at
            // once.
            EXPECT_LT(found.restPeak, 0.11);  // the word's
        }
    }
}

TEST(LevelsTest, FadesAreRaisedCosinesAtTheEdgesOnly) {
    std::vector<float> x(1000, 1.0f);
    FadeEdges(x.data(), x.size(), kRate);
    const size_t length = static_cast<size_t>(kFadeSeconds * kRate);
    EXPECT_EQ(x.front(), 0.0f);
    EXPECT_EQ(x.back(), 0.0f);
    // Halfway through a raised cosine the gain is 0.5 - 0.5 * cos(pi / 2) = 0.5; the next check
    // expects the same at the mirrored place.
    EXPECT_NEAR(x[length / 2], 0.5, 1e-6);
    EXPECT_NEAR(x[x.size() - 1 - length / 2], 0.5, 1e-6);
    for (size_t i = 1; i < length; ++i) EXPECT_GT(x[i], x[i - 1]);
    for (size_t i = length; i < x.size() - length; ++i) ASSERT_EQ(x[i], 1.0f);
    // Shorter than both fades: each takes half.
    std::vector<float> tiny(5, 1.0f);
    FadeEdges(tiny.data(), tiny.size(), kRate);
    EXPECT_EQ(tiny[0], 0.0f);
    EXPECT_EQ(tiny[4], 0.0f);
    // The two fades meet around the middle sample, which must keep its full value.
    EXPECT_EQ(tiny[2], 1.0f);
}

TEST(LevelsTest, DecodedMeterReadsWhatTheModulePlays) {
    // A full-scale square drives the decoder to its limits; the codes come from the encoder.
    std::vector<uint8_t> codes;
    AdpcmState state;
    AdpcmReset(state);
    // Each byte carries two codes, so the loop advances by two samples. The square changes sign
    // every 40 samples, starting at -32768.
    for (int i = 0; i < kRate; i += 2) {
        const int16_t a = (i / 40) % 2 ? 32767 : -32768;
        // Each call moves the predictor state on, so the low half, the earlier sample, has to be
        // encoded first.
        const uint8_t low = AdpcmEncodeSample(state, a);
        const uint8_t high = AdpcmEncodeSample(state, a);
        codes.push_back(static_cast<uint8_t>(low | (high << 4)));
    }
    DecodedMeter meter(kRate);
    meter.Add(codes.data(), 1000);
    // Continues where the first 1000 bytes ended; a meter that restarted its decoder here would
    // disagree with the single decode below.
    meter.Add(codes.data() + 1000, codes.size() - 1000);
    std::vector<int16_t> pcm(codes.size() * 2);
    // Encoding left the state at the last sample; decoding must start from the same reset state as
    // encoding did.
    AdpcmReset(state);
    AdpcmDecodeBytes(state, codes.data(), codes.size(), pcm.data());
    int peak = 0;
    qint64 atLimits = 0;
    for (int16_t v : pcm) {
        // Widened to int because 32768, the magnitude of -32768, does not fit in 16 bits.
        peak = std::max(peak, std::abs(int(v)));
        atLimits += v == kAdpcmPredictorMin * 4 || v == kAdpcmPredictorMax * 4;
    }
    // Without this the equality below could hold with zero on both sides.
    EXPECT_GT(meter.Clipped(), 0);
    EXPECT_EQ(meter.Clipped(), atLimits);
    EXPECT_DOUBLE_EQ(meter.Result().peak, peak / 32768.0);
    EXPECT_EQ(meter.Result().samples, kRate);
}

}  // namespace levels_test
