/*
 * Checks how a run of 16-bit samples becomes the lowest and highest value for each picture column,
 * the peak and duration texts, and the drawn image. A plain rising ramp goes straight into the
 * column code, so its counts can be checked exactly. The other sample tests first send PCM through
 * the import and decoder, so they allow for small changes near the edges of a sound. Their
 * expected positions come from the shared shape constants. The last test needs no samples and
 * checks the sound messages in both languages.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numeric>
#include <vector>

#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "ScriptedUi.h"
#include "SoundFixtures.h"
#include "WavImport.h"
#include "SoundPlayer.h"
#include "Waveform.h"

namespace {

using namespace fixtures;

class WaveformTest : public AppDirFixture {
protected:
    // The samples the module plays for a recording, through the real import and decoder.
    std::vector<int16_t> Played(const QByteArray& pcm) { return PlayedSamples(appDir, pcm); }
};

// On a rising ramp every sample has its own value, so a column's extremes name the first and
// the last sample under it.
TEST(WaveformColumnsTest, ColumnsCoverEverySampleOnceAndInOrder) {
    std::vector<int16_t> ramp(24000);
    // The values run from -12000 to 11999, which fits int16_t without wrapping, so no value occurs
    // twice.
    std::iota(ramp.begin(), ramp.end(), int16_t(-12000));
    const int n = int(ramp.size());
    // 7 does not divide 24000, so its columns hold 3428 or 3429 samples. At n - 1 a single column
    // holds two samples, and at n + 1 a single sample is shown twice.
    for (int width : {1, 7, 240, 1000, n - 1, n, n + 1, 50000}) {
        const std::vector<WaveColumn> columns = WaveformColumns(ramp.data(), ramp.size(), width);
        ASSERT_EQ(columns.size(), size_t(width));
        EXPECT_EQ(columns.front().min, ramp.front()) << width;
        EXPECT_EQ(columns.back().max, ramp.back()) << width;
        for (int c = 0; c < width; ++c) {
            const WaveColumn& column = columns[c];
            // From the previous column's last sample to this column's first one.
            const int step = c > 0 ? column.min - columns[c - 1].max : 1;
            if (width <= n) {
                // An even share each, the next column starting with the next sample.
                const int covered = column.max - column.min + 1;
                ASSERT_TRUE(covered == n / width || covered == (n + width - 1) / width) << width << " column " << c;
                // A step of 0 would be a sample counted twice and a step of 2 a sample skipped.
                // Neither shows in the column sizes alone.
                ASSERT_EQ(step, 1) << width << " column " << c;
            } else {
                // More columns than samples: each shows the one sample under it, none left out.
                ASSERT_EQ(column.min, column.max) << width << " column " << c;
                // Step 0 is the same sample drawn again: at 50000 columns each of the 24000
                // samples fills two or three.
                ASSERT_TRUE(step == 0 || step == 1) << width << " column " << c;
            }
        }
    }
    // No samples gives no columns at all, not 100 blank ones, so a caller must not index by the
    // width it asked for.
    EXPECT_TRUE(WaveformColumns(ramp.data(), 0, 100).empty());
}

TEST_F(WaveformTest, TheColumnsReachTheSignalsExtremes) {
    const std::vector<int16_t> samples = Played(ShapePcm());
    // These are iterators into samples, so samples must be non-empty and stay unchanged until they
    // are read below.
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    for (int width : {1, 240, 1000, 50000}) {
        const std::vector<WaveColumn> columns = WaveformColumns(samples.data(), samples.size(), width);
        int lowest = columns[0].min, highest = columns[0].max;
        for (const WaveColumn& column : columns) {
            ASSERT_LE(column.min, column.max);
            lowest = std::min<int>(lowest, column.min);
            highest = std::max<int>(highest, column.max);
        }
        EXPECT_EQ(lowest, *low) << width;
        EXPECT_EQ(highest, *high) << width;
    }
}

TEST_F(WaveformTest, TheShapeShowsSilenceTheBurstAndTheClippedStretch) {
    const std::vector<int16_t> samples = Played(ShapePcm());
    constexpr int kWidth = 240;  // 100 samples a column
    const std::vector<WaveColumn> columns = WaveformColumns(samples.data(), samples.size(), kWidth);
    const auto column = [](int sample) { return sample / 100; };
    int clipped = 0;
    for (int c = 0; c < kWidth; ++c) {
        const WaveColumn& w = columns[c];
        const bool burst = c >= column(shape::kBurstStart) && c < column(shape::kBurstEnd);
        const bool clip = c >= column(shape::kClipStart) && c < column(shape::kClipEnd);
        // The decoder takes a few samples to settle after a sound ends.
        const bool settling = c == column(shape::kBurstEnd) || c == column(shape::kClipEnd);
        // These columns lie just past the half-open ranges. Without this branch they would fall to
        // the silent case and be held to exact zeros.
        if (settling) {
            EXPECT_FALSE(w.clipped) << c;
        } else if (burst) {
            EXPECT_NEAR(w.max, shape::kBurstAmplitude, shape::kBurstAmplitude / 10) << c;
            EXPECT_NEAR(w.min, -shape::kBurstAmplitude, shape::kBurstAmplitude / 10) << c;
        } else if (clip) {
            EXPECT_EQ(w.max, kFullScaleHigh) << c;
            // Counted here instead of asserted, so that the total after the loop covers the whole
            // stretch.
            clipped += w.clipped;
        } else {
            EXPECT_EQ(w.min, 0) << c;
            EXPECT_EQ(w.max, 0) << c;
        }
        if (!clip) {
            EXPECT_FALSE(w.clipped) << c;
        }
    }
    // Every column of the stretch reaches full scale.
    EXPECT_EQ(clipped, column(shape::kClipEnd) - column(shape::kClipStart));
}

TEST_F(WaveformTest, PeakAndDuration) {
    // 256 zero bytes are 128 samples, or 0.008 s at 16 kHz, which rounds to 0.01. Their peak is
    // the logarithm of zero, hence the infinity sign. Half of full scale gives 20·log10(0.5),
    // about -6.0.
    const struct {
        QByteArray pcm;
        QString peak;
        QString duration;
    } cases[] = {
        {ShapePcm(), "0.0 dBFS", "1.50秒"},
        {TonePcm(16000, 1000, shape::kBurstAmplitude), "-6.0 dBFS", "1.00秒"},
        {QByteArray(256, '\0'), "-∞ dBFS", "0.01秒"},
    };
    for (const auto& c : cases) {
        const std::vector<int16_t> samples = Played(c.pcm);
        EXPECT_EQ(PeakText(PeakDbfs(samples.data(), samples.size())), c.peak);
        EXPECT_EQ(DurationText(samples.size()), c.duration);
    }
}

TEST_F(WaveformTest, ThePictureIsDarkWhereTheBurstIsAndRedWhereItClips) {
    const std::vector<int16_t> samples = Played(ShapePcm());
    const QImage image = WaveformImage(samples.data(), samples.size(), QSize(1200, 200));
    ASSERT_EQ(image.size(), QSize(1200, 200));
    // 24000 samples over 1200 columns make 20 a column, so kEdge below is 60 samples.
    constexpr int kPerColumn = shape::kSamples / 1200;
    constexpr int kEdge = 3 * kPerColumn;  // the decoder takes a few samples to settle
    const auto inside = [](int sample, int start, int end) {
        return sample >= start + kEdge && sample < end - kEdge;
    };
    const auto near = [](int sample, int edge) { return std::abs(sample - edge) <= kEdge; };
    for (int x = 0; x < image.width(); ++x) {
        const int sample = x * kPerColumn;
        // Columns this close to a boundary may show either side, so they are skipped. The rest are
        // clearly inside or clearly outside.
        if (near(sample, shape::kBurstStart) || near(sample, shape::kBurstEnd) ||
            near(sample, shape::kClipStart) || near(sample, shape::kClipEnd))
            continue;
        int loud = 0, red = 0;  // dark pixels off the zero line by a tenth of full scale or more
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // At 200 rows this counts dark pixels more than 10 rows from row 100, which keeps the
            // zero line itself out.
            loud += pixel.lightness() < 100 && std::abs(y - image.height() / 2) > image.height() / 20;
            // Greys have equal red and green, so the margin of 30 leaves them out.
            red += pixel.red() > pixel.green() + 30;  // the pale band or the red wave
        }
        const bool burst = inside(sample, shape::kBurstStart, shape::kBurstEnd);
        const bool clip = inside(sample, shape::kClipStart, shape::kClipEnd);
        // Compares two booleans, so it fails both for a burst drawn too small and for darkness
        // elsewhere. A half-scale wave covers about 100 rows, some 80 of them counted, against a
        // limit of 66.
        EXPECT_EQ(loud > image.height() / 3, burst) << x << " dark " << loud;
        if (!burst) {
            // This holds in the clipped stretch too, so the red of the wave must keep a lightness
            // of 100 or more there.
            EXPECT_EQ(loud, 0) << x;
        }
        EXPECT_EQ(red > image.height() / 2, clip) << x << " red " << red;
        if (!clip) {
            EXPECT_EQ(red, 0) << x;
        }
    }
}

// Why nothing plays, with its kind, and the length, in both languages.
TEST(SoundTextTest, EveryReasonHasItsKindInBothLanguages) {
    // The duration is no failure and has no kind. EXPECT_STREQ takes two null pointers as equal,
    // so nullptr can stand in the table.
    const struct {
        Text text;
        const char* kind;
        QString english;
    } cases[] = {
        {SoundText::kNoOutput, "no-sound-output", "Preview failed: no sound output available"},
        {SoundText::kNoOutputs, "no-sound-output", "No sound output available"},
        {Text(SoundText::kNoSuchOutput).Arg(QStringLiteral("hdmi")), "sound-output-not-found",
         "Preview failed: no such sound output: hdmi"},
        {Text(SoundText::kFormatRefused).Arg(QStringLiteral("hdmi")), "sound-format-refused",
         "Preview failed: the sound output does not take 16 kHz mono 16-bit sound: hdmi"},
        {Text(SoundText::kOpenFailed).Arg(QStringLiteral("hdmi")), "sound-output-open-failed",
         "Preview failed: cannot open the sound output: hdmi"},
        {SoundText::kBroken, "sound-output-broken",
         "Preview interrupted: the sound output failed or stopped responding"},
        {DurationText(24000), nullptr, "1.50 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        EXPECT_EQ(SayIn(Language::kEnglish, c.text), c.english);
        const QString chinese = SayIn(Language::kChinese, c.text);
        EXPECT_NE(chinese, c.english);
        // A percent sign left over would be a placeholder that Arg did not fill. The English needs
        // no such check, being compared in full.
        EXPECT_FALSE(chinese.contains(QLatin1Char('%')));
        EXPECT_STREQ(c.text.KindName(), c.kind);
    }
}

}  // namespace
