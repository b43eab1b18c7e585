/*
 * Pins down the ADPCM encoder and decoder by worked values and by a plain second encoder. Each
 * sample is scaled to 14 bits, compared with the predictor and stored as a 4-bit code; the code
 * then moves both the predictor and the step index, which the next sample depends on. The tests
 * cover the step table, the clamps, silence and full-scale input, then compare the fast encoder
 * with ReferenceEncode over all samples and step indexes. Packed bytes hold two codes, the earlier
 * sample in the low half. Decoding must retrace the encoder's predictor exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Adpcm.h"
#include "AudioFixtures.h"

namespace {

// The encoder step by step as the algorithm reads, with its compare-and-subtract chain, to hold
// the table-driven encoder against.
uint8_t ReferenceEncode(AdpcmState& s, int16_t sample) {
    // Division truncates toward zero, so -3 becomes 0; an arithmetic shift would make it -1 and
    // change the code.
    const int x = sample / 4;
    int step = AdpcmStepTable[s.StepIndex];
    int diff = x - s.Predictor;
    int code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // The eighth of a step is added whatever the code, so code 0 also moves the predictor once the
    // step is 8 or more.
    int delta = step >> 3;
    if (diff >= step) { code |= 4; diff -= step; delta += step; }
    step >>= 1;
    if (diff >= step) { code |= 2; diff -= step; delta += step; }
    step >>= 1;
    // At the smallest step, 3, the halvings give 1 and then 0, so this comparison always holds and
    // the low bit is set. For sample 1000 from reset, x = 250 passes all three comparisons: code
    // 7, delta 0 + 3 + 1 + 0 = 4.
    if (diff >= step) { code |= 1; delta += step; }
    int predictor = (code & 8) ? s.Predictor - delta : s.Predictor + delta;
    // The clamp comes after the move, so the decoder must do it at the same point to stay in step.
    predictor = std::min(8191, std::max(-8192, predictor));
    s.Predictor = static_cast<int16_t>(predictor);
    s.StepIndex = static_cast<int8_t>(std::min(83, std::max(0, s.StepIndex + AdpcmIndexTable[code])));
    return static_cast<uint8_t>(code);
}

TEST(AdpcmTest, StepTableFollowsItsFormula) {
    // Steps grow by 2 up to index 32 (67) and by a tenth from index 33 on, where 8191 / 1.1^50
    // rounds to 70. Index 83 is 8191 itself.
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(AdpcmStepTable[i], 3 + 2 * i) << i;
    for (int i = 33; i < kAdpcmSteps; ++i)
        EXPECT_EQ(AdpcmStepTable[i], std::lround(8191 / std::pow(1.1, 83 - i))) << i;
}

TEST(AdpcmTest, WorkedExampleRowByRow) {
    // The state carries over from row to row, so the order matters. In the fourth row -3 scales to
    // 0, the predictor is -26 and the step 51: the difference of 26 passes only the half step of
    // 25, giving code 2 and a move of 6 + 25 = 31 to 5.
    struct Row { int16_t sample; uint8_t code; int predictor; int stepIndex; };
    const Row rows[] = {
        {1000, 7, 4, 8}, {1000, 7, 38, 16}, {-4000, 15, -26, 24}, {-3, 2, 5, 23}, {-5, 8, -1, 22},
    };
    AdpcmState state;
    AdpcmReset(state);
    for (const Row& row : rows) {
        EXPECT_EQ(AdpcmEncodeSample(state, row.sample), row.code) << row.sample;
        EXPECT_EQ(state.Predictor, row.predictor);
        EXPECT_EQ(state.StepIndex, row.stepIndex);
    }

    const QByteArray pcm = fixtures::Le16(1000) + fixtures::Le16(1000) + fixtures::Le16(-4000) +
                           fixtures::Le16(-3);
    uint8_t packed[2] = {};
    AdpcmReset(state);
    AdpcmEncodePairs(state, reinterpret_cast<const uint8_t*>(pcm.constData()), 2, packed);
    // Codes 7 and 7 pack to 0x77; 15 and 2 pack to 0x2F, because the second code of a pair goes
    // into the high half.
    EXPECT_EQ(packed[0], 0x77);
    EXPECT_EQ(packed[1], 0x2F);
}

TEST(AdpcmTest, PredictorIsClampedAtTheTop) {
    AdpcmState state;
    // The step at index 72 is 2871 and the sample scales to 8191, a difference of 3768. Code 5
    // moves by 358 + 2871 + 717 = 3946, which would reach 8369 and is held at 8191. The index then
    // rises by 4.
    state.Predictor = 4423;
    state.StepIndex = 72;
    EXPECT_EQ(AdpcmEncodeSample(state, 32767), 5);
    EXPECT_EQ(state.Predictor, 8191);
    EXPECT_EQ(state.StepIndex, 76);
}

TEST(AdpcmTest, SilenceIsStoredAsBytes0x11) {
    std::vector<uint8_t> pcm(1024, 0), out(256, 0);
    AdpcmState state;
    AdpcmReset(state);
    AdpcmEncodePairs(state, pcm.data(), out.size(), out.data());
    // Zero input gives code 1, not 0, since at the smallest step the last comparison is against 0.
    // The code adds nothing to the predictor and the index cannot fall below 0, so the state stays
    // put and both halves of each byte are 1.
    for (uint8_t byte : out) ASSERT_EQ(byte, 0x11);
    EXPECT_EQ(state.Predictor, 0);
    EXPECT_EQ(state.StepIndex, 0);
}

TEST(AdpcmTest, FullScaleAlternationHoldsTheTopStep) {
    AdpcmState state;
    AdpcmReset(state);
    int reachedAt = -1;
    for (int i = 0; i < 200; ++i) {
        const uint8_t code = AdpcmEncodeSample(state, i % 2 ? -32768 : 32767);
        ASSERT_LE(state.StepIndex, 83);
        if (reachedAt < 0 && state.StepIndex == 83) reachedAt = i;
        // The sample that reaches index 83 was still coded with a smaller step, so the fixed
        // pattern is required from the following one. From 8191 down to -8192 the difference is
        // 16383, more than the three parts 8191 + 4095 + 2047, hence code 15.
        if (reachedAt >= 0 && i > reachedAt) {
            EXPECT_EQ(state.StepIndex, 83) << i;
            EXPECT_EQ(code, i % 2 ? 15 : 7) << i;
        }
    }
    EXPECT_GE(reachedAt, 0);
}

TEST(AdpcmTest, ConstantFullScaleSettlesAtTheTopAndStepsDown) {
    AdpcmState state;
    AdpcmReset(state);
    // Long enough for the predictor to climb to the top, so that the second loop starts with a
    // difference of 0.
    for (int i = 0; i < 100; ++i) AdpcmEncodeSample(state, 32767);
    EXPECT_EQ(state.Predictor, 8191);
    for (int i = 0; i < 100; ++i) {
        const int before = state.StepIndex;
        const uint8_t code = AdpcmEncodeSample(state, 32767);
        // With a difference of 0 the code is 0 and the index drops by one per sample. At index 0
        // the quarter step is 0, so the code turns to 1 and the index stays there.
        EXPECT_EQ(code, before == 0 ? 1 : 0);
        EXPECT_EQ(state.StepIndex, std::max(0, before - 1));
        EXPECT_EQ(state.Predictor, 8191);
    }
}

TEST(AdpcmTest, ScalingTruncatesTowardZeroAndClampsBothEnds) {
    // From the reset state x = 0 gives code 1 and x = -1 or -2 give code 11.
    struct Case { int16_t sample; uint8_t code; };
    // -1 and -3 scale to 0 and give 1. -4 and -7 scale to -1: the sign bit 8, the half step of 1
    // and the quarter step of 0 make 8 + 2 + 1 = 11.
    for (const Case c : {Case{-1, 1}, {-3, 1}, {-4, 11}, {-7, 11}, {-8, 11}, {3, 1}}) {
        AdpcmState state;
        AdpcmReset(state);
        EXPECT_EQ(AdpcmEncodeSample(state, c.sample), c.code) << c.sample;
    }
    // At the top step both extremes overshoot and are held to the 14-bit range.
    AdpcmState low{0, 83}, high{0, 83};
    // The scaled sample is -8192, so the difference of 8192 passes the step of 8191 and leaves 1:
    // code 8 + 4 = 12. The move of 1023 + 8191 = 9214 goes past the end and is clamped.
    EXPECT_EQ(AdpcmEncodeSample(low, -32768), 12);
    EXPECT_EQ(low.Predictor, -8192);
    EXPECT_EQ(AdpcmEncodeSample(high, 32767), 4);
    EXPECT_EQ(high.Predictor, 8191);
}

// Every sample at every step index, from a spread of predictors, against the reference.
TEST(AdpcmTest, TableDrivenEncoderMatchesTheReferenceEverywhere) {
    // The predictors include both limits, their neighbours and the values around 0, where clamping
    // and sign changes happen.
    const int predictors[] = {-8192, -8191, -4000, -1, 0, 1, 37, 4423, 8190, 8191};
    for (int index = 0; index < kAdpcmSteps; ++index) {
        for (int predictor : predictors) {
            // The counter is an int because an int16_t could not go past 32767 and the loop would
            // not end.
            for (int sample = -32768; sample <= 32767; sample += 1) {
                AdpcmState fast{static_cast<int16_t>(predictor), static_cast<int8_t>(index)};
                AdpcmState slow = fast;
                const uint8_t expected = ReferenceEncode(slow, static_cast<int16_t>(sample));
                const uint8_t code = AdpcmEncodeSample(fast, static_cast<int16_t>(sample));
                // About 55 million combinations run here, so the result is tested with a plain
                // condition and the first mismatch ends the test.
                if (code != expected || fast.Predictor != slow.Predictor ||
                    fast.StepIndex != slow.StepIndex) {
                    FAIL() << "index " << index << " predictor " << predictor << " sample "
                           << sample << ": code " << int(code) << " expected " << int(expected);
                }
            }
        }
    }
}

TEST(AdpcmTest, PairEncoderMatchesSampleBySampleOnSpeech) {
    const QByteArray pcm = fixtures::SpeechPcm(48000);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.constData());
    // Four PCM bytes, that is two samples, go into one packed byte.
    std::vector<uint8_t> packed(pcm.size() / 4);
    AdpcmState pairs, single, reference;
    AdpcmReset(pairs);
    AdpcmReset(single);
    AdpcmReset(reference);
    AdpcmEncodePairs(pairs, bytes, packed.size(), packed.data());
    for (size_t k = 0; k < packed.size(); ++k) {
        const auto a = static_cast<int16_t>(bytes[4 * k] | bytes[4 * k + 1] << 8);
        const auto b = static_cast<int16_t>(bytes[4 * k + 2] | bytes[4 * k + 3] << 8);
        // The two initialisers run in this order, and they must: the second sample is coded from
        // the state the first one leaves.
        const uint8_t low = AdpcmEncodeSample(single, a), high = AdpcmEncodeSample(single, b);
        ASSERT_EQ(packed[k], low | high << 4) << k;
        ASSERT_EQ(low, ReferenceEncode(reference, a));
        ASSERT_EQ(high, ReferenceEncode(reference, b));
    }
    EXPECT_EQ(pairs.Predictor, single.Predictor);
    EXPECT_EQ(pairs.StepIndex, single.StepIndex);
}

// The decoder follows the encoder's own predictor sample for sample, clamped edges included.
TEST(AdpcmTest, DecoderReproducesThePredictorTheEncoderTracked) {
    QByteArray pcm = fixtures::SpeechPcm(48000);
    // Full-scale square bursts drive the predictor into both clamps.
    for (int i = 0; i < 4000; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>((i / 40) % 2 ? 32767 : -32768), pcm.data() + 2 * i);
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.constData());
    std::vector<uint8_t> packed(pcm.size() / 4);
    // Three states from the same start: the encoder's, one for decoding code by code and one for
    // decoding the packed bytes in a single call.
    AdpcmState encoder, decoder, bulk;
    AdpcmReset(encoder);
    AdpcmReset(decoder);
    AdpcmReset(bulk);
    std::vector<int16_t> tracked;
    for (size_t k = 0; k < packed.size(); ++k) {
        uint8_t codes[2];
        for (int half = 0; half < 2; ++half) {
            const auto sample = static_cast<int16_t>(bytes[4 * k + 2 * half] | bytes[4 * k + 2 * half + 1] << 8);
            codes[half] = AdpcmEncodeSample(encoder, sample);
            // Taken after the encoder's update, which is the value the decoder should hold after
            // the same code.
            tracked.push_back(encoder.Predictor);
        }
        packed[k] = static_cast<uint8_t>(codes[0] | codes[1] << 4);
    }
    std::vector<int16_t> decoded(2 * packed.size());
    AdpcmDecodeBytes(bulk, packed.data(), packed.size(), decoded.data());
    for (size_t i = 0; i < tracked.size(); ++i) {
        // Even samples sit in the low half of the byte and odd ones in the high half.
        const uint8_t code = i % 2 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
        // The decoder scales the 14-bit predictor back to 16 bits, so 8191 plays as 32764.
        ASSERT_EQ(AdpcmDecodeSample(decoder, code), tracked[i] * 4) << i;
        ASSERT_EQ(decoder.Predictor, tracked[i]) << i;
        ASSERT_EQ(decoded[i], tracked[i] * 4) << i;
    }
    EXPECT_EQ(decoder.StepIndex, encoder.StepIndex);
    EXPECT_EQ(bulk.StepIndex, encoder.StepIndex);
    // Makes sure the input did reach both clamps; otherwise the comparison above would pass
    // without testing the edges.
    EXPECT_NE(std::count(tracked.begin(), tracked.end(), kAdpcmPredictorMax), 0);
    EXPECT_NE(std::count(tracked.begin(), tracked.end(), kAdpcmPredictorMin), 0);
}

}  // namespace
