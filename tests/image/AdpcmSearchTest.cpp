/*
 * Checks the searching ADPCM encoder against the plain decoder and the standard encoder. PCM bytes
 * become samples, AdpcmSearchEncode turns them into one code per sample, and decoding those codes
 * must give the reconstruction the search reported. Codes and end state must also be the same for
 * one or two threads, and an exception from the caller's callback must come through with the
 * helper threads gone. The last test measures the gain in decibels. Encoder and decoder have to
 * start from equal states, since each sample builds on the one before.
 */
#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "Adpcm.h"
#include "AdpcmSearch.h"
#include "AudioFixtures.h"
#include "ThreadCount.h"

namespace {

// Reads the bytes as little-endian whatever the host's byte order. An odd byte at the end is
// dropped by the division.
std::vector<int16_t> Samples(const QByteArray& pcm) {
    std::vector<int16_t> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return samples;
}

// Takes the state by value, so the caller's copy stays at the start and can be used for a second
// pass.
std::vector<int16_t> Decode(AdpcmState state, const std::vector<uint8_t>& codes) {
    std::vector<int16_t> out;
    for (uint8_t code : codes) out.push_back(AdpcmDecodeSample(state, code));
    return out;
}

// The module's decoder, given the search's codes, plays exactly what the search reckoned with:
// a difference in step, clamp or scale between the two would show here.
TEST(AdpcmSearchTest, DecodedCodesReproduceTheSearchsOwnReconstruction) {
    std::vector<int16_t> square(3000), ridesClamps(3000);
    // Blocks of 25 samples at one extreme and then the other, beginning with 32767.
    for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 25) % 2 ? -32768 : 32767;
    // A sine half again over full scale: the path sits on both clamps for long stretches.
    for (size_t i = 0; i < ridesClamps.size(); ++i)
        ridesClamps[i] = static_cast<int16_t>(std::clamp(49000 * std::sin(i * 0.013), -32768.0, 32767.0));
    // hitsClamps marks the inputs that must reach both ends of the predictor's range; without that
    // check a tamer signal could pass and leave the clamps untested.
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
        AdpcmState start;
        bool hitsClamps;
    };
    const Case cases[] = {
        {"full-scale square", square, {}, true},
        {"rides the clamps", ridesClamps, {}, true},
        // Two segments searched apart and joined.
        {"speech, from a running state", Samples(fixtures::SpeechPcm(20000)), {-1234, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdpcmState state = c.start;
        std::vector<uint8_t> codes(c.samples.size());
        std::vector<int16_t> reckoned(c.samples.size());
        // Advances state to the end of the input and fills reckoned with the output the search
        // expects from the decoder.
        AdpcmSearchEncode(state, c.samples.data(), c.samples.size(), codes.data(), reckoned.data());
        AdpcmState decoder = c.start;
        const std::vector<int16_t> played = Decode(decoder, codes);
        for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], reckoned[i]) << i;
        // Decode worked on a copy, so decoder is still at the start; this pass moves it to the
        // end, to compare its state with the one the search left.
        for (uint8_t code : codes) AdpcmDecodeSample(decoder, code);
        EXPECT_EQ(decoder.Predictor, state.Predictor);
        EXPECT_EQ(decoder.StepIndex, state.StepIndex);
        if (c.hitsClamps) {
            // Decoded values are the predictor times the output scale, so the top clamp shows as
            // 8191 * 4 = 32764, not 32767. The lower one is -8192 * 4 = -32768.
            EXPECT_GT(std::count(played.begin(), played.end(), kAdpcmPredictorMax * kAdpcmOutputScale), 100);
            EXPECT_GT(std::count(played.begin(), played.end(), kAdpcmPredictorMin * kAdpcmOutputScale), 100);
        }
    }
}

// The segments are cut the same whatever the number of threads, so are the codes.
TEST(AdpcmSearchTest, SameCodesWhateverTheNumberOfThreads) {
    const std::vector<int16_t> samples = Samples(fixtures::SpeechPcm(20000, 7));
    std::vector<uint8_t> first;
    AdpcmState firstState;
    for (unsigned threads : {1u, 2u}) {
        AdpcmState state;
        std::vector<uint8_t> codes(samples.size());
        AdpcmSearchEncode(state, samples.data(), samples.size(), codes.data(), nullptr, threads);
        // The single-threaded run comes first and becomes the yardstick; the run with two threads
        // is compared with it.
        if (first.empty()) {
            first = codes;
            firstState = state;
            continue;
        }
        EXPECT_TRUE(codes == first) << threads;
        EXPECT_EQ(state.Predictor, firstState.Predictor);
        EXPECT_EQ(state.StepIndex, firstState.StepIndex);
    }
}

// A caller's serve that throws (a window torn down under the search, say) leaves the search with
// its helpers ended, not the program; the next search gives the codes it always gave.
TEST(AdpcmSearchTest, AServeThatThrowsReachesTheCallerWithEveryHelperEnded) {
    const std::vector<int16_t> speech = Samples(fixtures::SpeechPcm(20000, 3));
    std::vector<int16_t> samples;  // far more segments than are searched before the first serve
    while (samples.size() < 64 * 16384) samples.insert(samples.end(), speech.begin(), speech.end());
    std::vector<uint8_t> codes(samples.size());
    // Taken before the search starts its helpers, so that afterwards the count can be compared
    // with it.
    const int threadsBefore = fixtures::ThreadsOfThisProcess();
    AdpcmState state;
    int served = 0;
    EXPECT_THROW(AdpcmSearchEncode(state, samples.data(), samples.size(), codes.data(), nullptr, 2,
                                   [&served] {
                                       ++served;
                                       throw std::runtime_error("window gone");
                                   }),
                 std::runtime_error);
    // The first throw ends the search: the callback is not called again while the helpers wind
    // down.
    EXPECT_EQ(served, 1);
    EXPECT_TRUE(fixtures::ThreadsBackTo(threadsBefore)) << threadsBefore << " threads before";

    const size_t some = 3 * 16384;
    std::vector<uint8_t> again(some), alone(some);
    AdpcmState left, right;
    // Two threads with a callback that does nothing, against one thread without a callback. Equal
    // codes show that neither the callback nor the aborted search before it affects the result.
    AdpcmSearchEncode(left, samples.data(), some, again.data(), nullptr, 2, [] {});
    AdpcmSearchEncode(right, samples.data(), some, alone.data(), nullptr, 1);
    EXPECT_TRUE(again == alone);
}

// Signal power over noise power in decibels: an error of a tenth of the amplitude gives 100 to 1,
// or 20 dB. It needs played to be at least as long as original, and some difference between them,
// because equal inputs make the noise 0.
double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& played) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        signal += double(original[i]) * original[i];
        // One factor is a double so that the product is too. The difference can reach 65535, whose
        // square does not fit an int.
        noise += double(original[i] - played[i]) * (original[i] - played[i]);
    }
    return 10 * std::log10(signal / noise);
}

TEST(AdpcmSearchTest, GainsOverTheStandardEncoderOnSpeech) {
    const QByteArray pcm = fixtures::SpeechPcm(24000);
    const std::vector<int16_t> samples = Samples(pcm);
    std::vector<uint8_t> standard(samples.size() / 2), search(samples.size() / 2);
    AdpcmState state;
    AdpcmEncodePairs(state, reinterpret_cast<const uint8_t*>(pcm.constData()), standard.size(), standard.data());
    // Both encoders must begin from the same state, and the decoder in played begins there as
    // well.
    state = AdpcmState{};
    AdpcmSearchEncodePairs(state, samples.data(), search.size(), search.data());
    auto played = [](const std::vector<uint8_t>& bytes) {
        std::vector<int16_t> out(bytes.size() * 2);
        AdpcmState decoder;
        AdpcmDecodeBytes(decoder, bytes.data(), bytes.size(), out.data());
        return out;
    };
    // Both ratios share the same signal, so their difference compares the noise alone.
    const double gain = SnrDb(samples, played(search)) - SnrDb(samples, played(standard));
    std::printf("search encoder gain: %+.2f dB\n", gain);
    // A gain of 1.85 dB means that the standard encoder's noise power is about 1.53 times that of
    // the search.
    EXPECT_GE(gain, 1.85);
}

}  // namespace
