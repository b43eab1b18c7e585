#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Adpcm.h"
#include "Background.h"
#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "AudioImage.h"
#include "Decibels.h"
#include "RecordingImport.h"
#include "SaidText.h"
#include "ScriptedUi.h"

// Hum and background noise taken out on request, measured on what the module plays.
namespace hum_noise_test {  // named: the unity build joins this file with others

using namespace fixtures;

constexpr int kSecond = 16000;

QByteArray FloatWav(const std::vector<float>& samples) {
    const QByteArray fmt = Le16(3) + Le16(1) + Le32(kSecond) + Le32(kSecond * 4) + Le16(4) + Le16(32);
    const QByteArray data(reinterpret_cast<const char*>(samples.data()), static_cast<int>(samples.size() * 4));
    return Riff(Chunk("fmt ", fmt) + Chunk("data", data));
}

std::vector<float> Played(const QByteArray& image) {
    const AudioImageHeader header = AudioImageHeader::Read(image.constData());
    std::vector<int16_t> pcm(header.DataLength * 2);
    AdpcmState state;
    AdpcmReset(state);
    AdpcmDecodeBytes(state, reinterpret_cast<const uint8_t*>(image.constData()) + kImageHeaderSize,
                     header.DataLength, pcm.data());
    std::vector<float> samples(pcm.begin(), pcm.end());
    for (float& v : samples) v /= 32768.0f;
    return samples;
}

// Mean square in dB over seconds [from, to).
double LevelDb(const std::vector<float>& x, double from, double to) {
    double sum = 0;
    const size_t a = static_cast<size_t>(from * kSecond), b = static_cast<size_t>(to * kSecond);
    for (size_t i = a; i < b; ++i) sum += double(x[i]) * x[i];
    return 10 * std::log10(sum / double(b - a));
}

// Of `y` against the clean `x`, over seconds [from, to).
double SnrDb(const std::vector<float>& x, const std::vector<float>& y, double from, double to) {
    double signal = 0, noise = 0;
    for (size_t i = static_cast<size_t>(from * kSecond); i < static_cast<size_t>(to * kSecond); ++i) {
        signal += double(x[i]) * x[i];
        noise += double(x[i] - y[i]) * (x[i] - y[i]);
    }
    return 10 * std::log10(signal / noise);
}

// Half a second of nothing, a second of the speech-like signal, half a second of nothing.
std::vector<float> Word() {
    std::vector<float> x(kSecond * 2);
    const QByteArray pcm = SpeechPcm(kSecond);
    for (int i = 0; i < kSecond; ++i) x[kSecond / 2 + i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 65536.0f;
    return x;
}

// Pink noise (Paul Kellet's filter on white) of mean square `db`.
std::vector<float> Pink(size_t count, double db) {
    std::vector<double> x(count);
    uint32_t seed = 7;
    double b[7] = {};
    double sum = 0;
    for (double& v : x) {
        seed = seed * 1664525u + 1013904223u;
        const double white = (seed >> 8) / double(1 << 24) * 2 - 1;
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        v = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        sum += v * v;
    }
    const double scale = std::sqrt(std::pow(10, db / 10) / (sum / double(count)));
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(x[i] * scale);
    return out;
}

class HumNoiseTest : public AppDirFixture {
protected:
    HumNoiseTest() : AppDirFixture({QStringLiteral("bin")}) {}

    // What the module plays for `x` converted with `options` (level and trim left as they are).
    std::vector<float> Converted(const std::vector<float>& x, int dehumHz, bool denoise) {
        const QString path = appDir + QStringLiteral("word.wav");
        EXPECT_TRUE(WriteFile(path, FloatWav(x)));
        RecordingOptions options;
        options.dehumHz = dehumHz;
        options.denoise = denoise;
        ui.answers.push_back(true);
        const CommandResult result = ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), options, ui, report);
        EXPECT_EQ(result.outcome, CommandOutcome::kSuccess) << Say(result.text).toStdString();
        lines = Say(DescribeConversion(report, options.level));
        kinds.clear();
        for (const Text& warning : ConversionWarnings(report, options.level))
            kinds << QString::fromLatin1(warning.KindName());
        return Played(ReadFile(appDir + QStringLiteral("bin/word.bin")));
    }

    ScriptedUi ui;
    RecordingReport report;
    QString lines;
    QStringList kinds;
};

TEST_F(HumNoiseTest, DehumTakesOutHumAndItsHarmonicsAndLeavesTheSpeech) {
    const std::vector<float> word = Word();
    const double speechDb = LevelDb(word, 0.5, 1.5);
    std::vector<float> hummed = word;
    // 50 Hz and harmonics, together 25 dB under the speech.
    const double amplitudes[] = {1, 0.6, 0.5, 0.3, 0.2};
    double sum = 0;
    for (double a : amplitudes) sum += a * a / 2;
    const double scale = std::sqrt(std::pow(10, (speechDb - 25) / 10) / sum);
    for (size_t i = 0; i < hummed.size(); ++i)
        for (int h = 0; h < 5; ++h)
            hummed[i] += static_cast<float>(scale * amplitudes[h] * std::sin(2 * M_PI * 50 * (h + 1) * i / kSecond + h));

    const std::vector<float> clean = Converted(word, 0, false);
    EXPECT_FALSE(kinds.contains(QStringLiteral("hum-found"))) << lines.toStdString();
    const std::vector<float> before = Converted(hummed, 0, false);
    EXPECT_TRUE(kinds.contains(QStringLiteral("hum-found"))) << lines.toStdString();
    EXPECT_EQ(report.humNoise.humFoundHz, 50);
    EXPECT_NEAR(report.humNoise.humUnderDb, 25, 1);
    const std::vector<float> after = Converted(hummed, 50, false);
    EXPECT_TRUE(kinds.contains(QStringLiteral("hum-removed"))) << lines.toStdString();
    EXPECT_FALSE(kinds.contains(QStringLiteral("hum-found")));
    EXPECT_LE(report.humNoise.humAfterDb, report.humNoise.humBeforeDb - 20);

    // In the stretches of hum alone, at both ends too, and in the speech against the clean conversion.
    for (const auto& [from, to] : {std::pair{0.0, 0.45}, std::pair{1.6, 2.0}}) {
        SCOPED_TRACE(from);
        EXPECT_LE(LevelDb(after, from, to), LevelDb(before, from, to) - 20);
    }

    // Digital silence stays silence.
    std::fill(hummed.begin(), hummed.begin() + kSecond / 5, 0.0f);
    const std::vector<float> paused = Converted(hummed, 50, false);
    EXPECT_TRUE(std::all_of(paused.begin(), paused.begin() + kSecond / 5, [](float v) { return v == 0; }));
    EXPECT_LE(LevelDb(paused, 0.2, 0.45), LevelDb(before, 0.2, 0.45) - 20);
    EXPECT_NEAR(SnrDb(word, after, 0.5, 1.5), SnrDb(word, clean, 0.5, 1.5), 1);
}

TEST_F(HumNoiseTest, DenoiseLowersASteadyBackground) {
    const std::vector<float> word = Word();
    const double speechDb = LevelDb(word, 0.5, 1.5);
    const std::vector<float> pink = Pink(word.size(), speechDb - 20);
    std::vector<float> noisy = word;
    for (size_t i = 0; i < noisy.size(); ++i) noisy[i] += pink[i];

    const std::vector<float> before = Converted(noisy, 0, false);
    EXPECT_TRUE(kinds.contains(QStringLiteral("noise-found"))) << lines.toStdString();
    EXPECT_FALSE(kinds.contains(QStringLiteral("hum-found"))) << lines.toStdString();
    const std::vector<float> after = Converted(noisy, 0, true);
    EXPECT_TRUE(kinds.contains(QStringLiteral("noise-reduced"))) << lines.toStdString();
    EXPECT_FALSE(kinds.contains(QStringLiteral("noise-found")));
    EXPECT_LE(report.humNoise.backgroundAfterDb, report.humNoise.backgroundBeforeDb - 6);
    for (const auto& [from, to] : {std::pair{0.0, 0.45}, std::pair{1.55, 2.0}}) {
        SCOPED_TRACE(from);
        EXPECT_LE(LevelDb(after, from, to), LevelDb(before, from, to) - 6);
    }
    // The speech keeps its level and comes out nearer the clean one.
    EXPECT_NEAR(LevelDb(after, 0.5, 1.5), LevelDb(before, 0.5, 1.5), 1);
    EXPECT_GT(SnrDb(word, after, 0.5, 1.5), SnrDb(word, before, 0.5, 1.5));

    // Nothing to tell the background by: nothing is done, and the report says so.
    Converted(pink, 0, true);
    EXPECT_TRUE(kinds.contains(QStringLiteral("noise-not-reduced"))) << lines.toStdString();
}

// A phone's pause, coded as silence and filled in by the reader, is none of the background: the
// recording's own hiss is, so the noise is found and lowered around it.
TEST(HumNoiseBackgroundTest, SilencePutInIsNotTheBackground) {
    std::vector<float> x = Word();
    const std::vector<float> hiss = Pink(x.size(), LevelDb(x, 0.5, 1.5) - 20);
    for (size_t i = 0; i < x.size(); ++i) x[i] += hiss[i];
    std::fill(x.begin() + kSecond * 3 / 2, x.end(), 0.0f);
    const std::vector<FilledStretch> filled = {{kSecond * 3 / 2, kSecond * 2, false}};
    EXPECT_EQ(FindBackground(x.data(), x.size(), kSecond).quietPower, 0);
    const BackgroundFrames background = FindBackground(x.data(), x.size(), kSecond, filled);
    EXPECT_TRUE(background.Distinct());
    EXPECT_NEAR(PowerDb(background.quietPower), LevelDb(hiss, 0, 0.5), 3);
}

}  // namespace hum_noise_test
