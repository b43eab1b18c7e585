#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Adpcm.h"
#include "DcFilter.h"
#include "DecodedLevel.h"
#include "Levelling.h"
#include "Loudness.h"
#include "Trim.h"

namespace {

constexpr int kRate = 16000;

std::vector<float> Tone(double seconds, double amplitude, double hz = 440) {
    std::vector<float> x(static_cast<size_t>(std::lround(seconds * kRate)));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate));
    return x;
}

std::vector<float> Noise(double seconds, double peak, uint32_t seed = 5) {
    std::vector<float> x(static_cast<size_t>(std::lround(seconds * kRate)));
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(peak * ((seed >> 8) / double(1 << 24) * 2 - 1));
    }
    return x;
}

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
    x[100] = std::numeric_limits<float>::quiet_NaN();
    x[200] = std::numeric_limits<float>::infinity();
    const LevelMeasure dirty = Measure(x);
    EXPECT_EQ(dirty.nonNumbers, 2);
    EXPECT_NEAR(dirty.loudness, clean.loudness, 0.01);
    EXPECT_FLOAT_EQ(static_cast<float>(dirty.peak), static_cast<float>(clean.peak));
}

TEST(LevelsTest, ShortSoundHasPeakButNoLoudness) {
    const LevelMeasure tone = Measure(Tone(0.01, DbToGain(-3)));
    EXPECT_TRUE(std::isnan(tone.loudness));
    EXPECT_NEAR(GainToDb(tone.peak), -3, 0.05);
    EXPECT_TRUE(std::isfinite(Measure(Tone(0.4, 0.5)).loudness));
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
            EXPECT_NEAR(d.shortDb, c.request.loudness - measure.loudness - d.gainDb, 1e-9);
        }
    }
}

TEST(LevelsTest, DcFilterRemovesAnOffsetWithoutAClickAndKeepsSpeech) {
    const std::vector<float> tone = Tone(1, 0.3, 150);
    std::vector<float> x = tone;
    for (float& v : x) v += 0.5f;
    DcFilter filter(kRate);
    // In uneven blocks, as the reader hands them over.
    filter.Process(x.data(), 1000);
    filter.Process(x.data() + 1000, x.size() - 1000);
    EXPECT_NEAR(filter.Offset(), 0.5, 0.001);
    double start = 0, mean = 0, power = 0, reference = 0;
    for (size_t i = 0; i < 160; ++i) start = std::max(start, double(std::fabs(x[i])));
    for (size_t i = kRate / 2; i < x.size(); ++i) {
        mean += x[i];
        power += double(x[i]) * x[i];
        reference += double(tone[i]) * tone[i];
    }
    mean /= kRate / 2;
    EXPECT_LT(start, 0.35);  // no step from zero to the offset
    EXPECT_NEAR(mean, 0, 0.002);
    EXPECT_NEAR(10 * std::log10(power / reference), 0, 0.2);
}

TEST(LevelsTest, SilenceAtBothEndsIsFoundWithAMargin) {
    // Room noise 50 dB under the peak around a tone with a soft start 40 dB under it.
    const std::vector<float> x = Join({Noise(0.8, DbToGain(-53)), Tone(0.05, DbToGain(-43)),
                                       Tone(1, DbToGain(-3)), Noise(1.1, DbToGain(-53), 9)});
    struct Case {
        const char* what;
        std::vector<float> samples;
        double start, end;  // seconds; end < 0: empty
    };
    const std::vector<Case> cases = {
        {"speech with a soft start", x, 0.8 - 0.03, 1.85 + 0.03},
        {"10 ms tone alone", Tone(0.01, DbToGain(-3)), 0, 0.01},
        {"digital silence", std::vector<float>(kRate), 0, -1},
        {"dithered silence", Noise(1, 2.0 / 32768), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilenceFinder finder(kRate);
        const size_t split = std::min<size_t>(777, c.samples.size());
        finder.Add(c.samples.data(), split);
        finder.Add(c.samples.data() + split, c.samples.size() - split);
        const TrimRange range = finder.Result(kSilenceFloorDb);
        if (c.end < 0) {
            EXPECT_TRUE(range.Empty());
            continue;
        }
        EXPECT_NEAR(range.start / double(kRate), c.start, 0.002);
        EXPECT_NEAR(range.end / double(kRate), c.end, 0.002);
    }
}

TEST(LevelsTest, ConditionerCutsTheSameSamplesInAnyBlocks) {
    std::vector<float> x = Tone(0.5, 0.4);
    for (float& v : x) v += 0.25f;
    x[3000] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> whole = x;
    SampleConditioner reference(kRate, true);
    reference.Process(whole);
    const TrimRange keep{1234, 5678};
    SampleConditioner conditioner(kRate, true, &keep);
    std::vector<float> kept;
    for (size_t at = 0; at < x.size(); at += 1000) {
        std::vector<float> block(x.begin() + at, x.begin() + std::min(at + 1000, x.size()));
        conditioner.Process(block);
        kept.insert(kept.end(), block.begin(), block.end());
    }
    EXPECT_EQ(kept, std::vector<float>(whole.begin() + keep.start, whole.begin() + keep.end));
    EXPECT_EQ(conditioner.NonNumbers(), 1);
    EXPECT_NEAR(conditioner.Offset(), 0.25, 0.01);
}

TEST(LevelsTest, DecodedMeterReadsWhatTheModulePlays) {
    // A full-scale square drives the decoder to its limits; the codes come from the encoder.
    std::vector<uint8_t> codes;
    AdpcmState state;
    AdpcmReset(state);
    for (int i = 0; i < kRate; i += 2) {
        const int16_t a = (i / 40) % 2 ? 32767 : -32768;
        const uint8_t low = AdpcmEncodeSample(state, a);
        const uint8_t high = AdpcmEncodeSample(state, a);
        codes.push_back(static_cast<uint8_t>(low | (high << 4)));
    }
    DecodedMeter meter(kRate);
    meter.Add(codes.data(), 1000);
    meter.Add(codes.data() + 1000, codes.size() - 1000);
    std::vector<int16_t> pcm(codes.size() * 2);
    AdpcmReset(state);
    AdpcmDecodeBytes(state, codes.data(), codes.size(), pcm.data());
    int peak = 0;
    qint64 atLimits = 0;
    for (int16_t v : pcm) {
        peak = std::max(peak, std::abs(int(v)));
        atLimits += v == kAdpcmPredictorMin * 4 || v == kAdpcmPredictorMax * 4;
    }
    EXPECT_GT(meter.Clipped(), 0);
    EXPECT_EQ(meter.Clipped(), atLimits);
    EXPECT_DOUBLE_EQ(meter.Result().peak, peak / 32768.0);
    EXPECT_EQ(meter.Result().samples, kRate);
}

}  // namespace
