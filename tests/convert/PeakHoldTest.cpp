#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <vector>

#include "Adpcm.h"
#include "AudioFixtures.h"
#include "PeakHold.h"

namespace peak_hold_test {

constexpr int kRate = 16000;

// Speech at half scale with a 20 ms full-scale square burst every half second, at -1 dBFS: what
// the decoder plays overshoots the ceiling at each burst.
std::vector<float> Bursts() {
    const QByteArray pcm = fixtures::SpeechPcm(3 * kRate);
    std::vector<float> x(static_cast<size_t>(pcm.size() / 2));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0f * 0.5f;
    for (size_t burst = kRate / 3; burst + kRate / 50 < x.size(); burst += kRate / 2)
        for (size_t i = 0; i < kRate / 50; ++i) x[burst + i] = (i / 8) % 2 ? 1.0f : -1.0f;
    for (float& v : x) v = static_cast<float>(v * DbToGain(-1));
    return x;
}

std::vector<int16_t> Decoded(const std::vector<uint8_t>& codes) {
    AdpcmState state;
    AdpcmReset(state);
    std::vector<int16_t> played(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) played[i] = AdpcmDecodeSample(state, codes[i]);
    return played;
}

// Encoded in two blocks as the conversion does, every place is brought under the ceiling, in as
// many rounds as it takes, and the codes said to be final on the way are those the image ends
// with: the decoded meter measures them while the rest is encoded and held.
TEST(PeakHoldTest, HoldsEveryPlaceAndChangesNothingSaidToBeFinal) {
    const std::vector<float> x = Bursts();
    const LevelledSamples levelled(x.data(), x.size(), 1.0);
    const PeakCeiling ceiling(-1);
    for (AdpcmEncoderKind kind : {AdpcmEncoderKind::kStandard, AdpcmEncoderKind::kSearch}) {
        SCOPED_TRACE(kind == AdpcmEncoderKind::kSearch ? "search" : "standard");
        std::vector<std::vector<uint8_t>> final;  // what each call said would not change
        std::vector<uint8_t> codes(levelled.Count());
        PeakHolder holder(levelled, kind, ceiling, [] { return true; }, [&](size_t upTo) {
            ASSERT_TRUE(final.empty() || upTo >= final.back().size());
            final.emplace_back(codes.begin(), codes.begin() + static_cast<ptrdiff_t>(upTo));
        });
        LevelReport report;
        AdpcmState state;
        AdpcmReset(state);
        std::vector<int16_t> samples(codes.size());
        size_t from = 0;
        // The first block ends in the fourth burst.
        for (const size_t frontier : {size_t{kRate / 3 + kRate * 3 / 2 + 101}, codes.size()}) {
            levelled.Take(from, frontier - from, samples.data());
            EncodeCodes(kind, state, samples.data(), frontier - from, codes.data() + from);
            ASSERT_TRUE(holder.Encoded(codes, frontier, state, report));
            from = frontier;
        }
        ASSERT_TRUE(holder.Finish(codes, report));

        EXPECT_GE(report.peaksHeld, 5);
        for (int16_t v : Decoded(codes)) ASSERT_EQ(ceiling.Excess(v), 0) << v;
        ASSERT_FALSE(final.empty());
        for (const std::vector<uint8_t>& prefix : final)
            EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), codes.begin())) << prefix.size();
    }
}

}  // namespace peak_hold_test
