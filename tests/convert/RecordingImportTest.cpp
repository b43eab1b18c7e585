#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "Adpcm.h"
#include "AdpcmEncoder.h"
#include "AdpcmSearch.h"
#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "AudioImage.h"
#include "FileFaults.h"
#include "ImageDecode.h"
#include "Loudness.h"
#include "Recording.h"
#include "RecordingImport.h"
#include "RoundedSample.h"
#include "ScriptedUi.h"
#include "ThreadCount.h"
#include "WavImport.h"

namespace {

using namespace fixtures;
namespace RText = RecordingImportText;

constexpr int kSecond = 16000;

std::vector<float> ReadAll(const QString& path, RecordingSource& source, RecordingResult& result) {
    std::vector<float> samples;
    result = ReadRecording(path, source, [&](const float* s, size_t n) {
        samples.insert(samples.end(), s, s + n);
        return SinkStop::kGoOn;
    });
    return samples;
}

std::vector<float> FromPcm(const QByteArray& pcm) {
    std::vector<float> samples(pcm.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0f;
    return samples;
}

double Rms(const std::vector<float>& x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return std::sqrt(sum / std::max<size_t>(x.size(), 1));
}

// Signal-to-noise ratio of `y` against `x` over their common length.
double SnrDb(const std::vector<float>& x, const std::vector<float>& y) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        signal += double(x[i]) * x[i];
        noise += double(x[i] - y[i]) * (x[i] - y[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

// What the module plays for an image's data.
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

// Samples rounded to 16 bits as the conversion rounds them, and what the module plays for them
// encoded directly by `kind`: the encoder alone, beside the whole conversion.
struct Encoded {
    std::vector<float> original;
    std::vector<float> played;
};
Encoded EncodeDirectly(const std::vector<float>& samples, AdpcmEncoderKind kind) {
    std::vector<int16_t> pcm(samples.size() & ~size_t(1));
    Encoded e;
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = RoundedSample(samples[i]);
        e.original.push_back(pcm[i] / 32768.0f);
    }
    std::vector<uint8_t> codes(pcm.size()), bytes(pcm.size() / 2);
    AdpcmState state;
    AdpcmReset(state);
    EncodeCodes(kind, state, pcm.data(), pcm.size(), codes.data());
    AdpcmPackCodes(codes.data(), bytes.size(), bytes.data());
    QByteArray image = AudioImageHeader::ForImage(QStringLiteral("x.bin"), bytes.size()).Write();
    image += QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    e.played = Played(image);
    return e;
}

class RecordingImportTest : public AppDirFixture {
protected:
    RecordingImportTest() : AppDirFixture({QStringLiteral("bin"), QStringLiteral("wave")}) {}

    QString WavePath(const QString& name) const { return appDir + QStringLiteral("wave/") + name; }
    QString BinPath(const QString& name) const { return appDir + QStringLiteral("bin/") + name; }
    QStringList BinFiles() const {
        return QDir(appDir + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden);
    }

    // One second of the speech-like signal as a 16 kHz mono 16-bit WAV in wave/.
    QString Source(double scale = 1.0) {
        QByteArray pcm = SpeechPcm(kSecond);
        for (int i = 0; i < kSecond; ++i) {
            const double v = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) * scale;
            qToLittleEndian<qint16>(static_cast<qint16>(std::lround(v)), pcm.data() + 2 * i);
        }
        const QString path = WavePath(QStringLiteral("source.wav"));
        EXPECT_TRUE(WriteFile(path, Wav(pcm)));
        return path;
    }

    // The source made into `name` by ffmpeg with these output options.
    QString Make(const QString& name, const QStringList& options, double scale = 1.0) {
        const QString path = WavePath(name);
        EXPECT_TRUE(Ffmpeg(QStringList{QStringLiteral("-i"), Source(scale)} + options + QStringList{path}))
            << name.toStdString();
        return path;
    }

    CommandResult Convert(const QString& path, const RecordingOptions& options = {}) {
        return ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), options, ui, report);
    }

    ScriptedUi ui;
    RecordingReport report;
};

QStringList Args(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

TEST_F(RecordingImportTest, ReadsEveryFormatAsSixteenKilohertzMono) {
    struct Case {
        const char* name;
        const char* options;
        int rate;
        int channels;
        bool lossless;
    };
    const std::vector<Case> cases = {
        {"float-44k-stereo.wav", "-c:a pcm_f32le -ar 44100 -af pan=stereo|c0=c0|c1=c0", 44100, 2, true},
        {"s24-48k-6ch.wav", "-c:a pcm_s24le -ar 48000 -af pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0",
         48000, 6, true},
        {"u8-8k.wav", "-c:a pcm_u8 -ar 8000", 8000, 1, false},
        {"speech.mp3", "-c:a libmp3lame -ar 44100 -af pan=stereo|c0=c0|c1=c0 -b:a 128k", 44100, 2, false},
        {"memo.m4a", "-c:a aac -ar 44100 -b:a 96k", 44100, 1, false},
        {"speech.flac", "-c:a flac -ar 22050 -af pan=stereo|c0=c0|c1=c0", 22050, 2, true},
        {"speech.ogg", "-c:a libvorbis -ar 44100 -af pan=stereo|c0=c0|c1=c0", 44100, 2, false},
        {"speech.opus", "-c:a libopus -b:a 48k", 48000, 1, false},
    };
    const std::vector<float> original = FromPcm(SpeechPcm(kSecond));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Make(QString::fromLatin1(c.name), Args(c.options));
        RecordingSource source;
        RecordingResult result;
        const std::vector<float> samples = ReadAll(path, source, result);
        ASSERT_EQ(result.error, RecordingError::kNone) << result.detail.toStdString();
        EXPECT_EQ(source.rate, c.rate);
        EXPECT_EQ(source.channels, c.channels);
        EXPECT_EQ(result.samples, static_cast<qint64>(samples.size()));
        EXPECT_NEAR(static_cast<double>(samples.size()), kSecond, 400);
        EXPECT_FALSE(result.endedEarly);
        EXPECT_EQ(result.skippedPackets, 0);
        EXPECT_TRUE(result.filled.empty());
        // The channels averaged: a copy in every channel comes out at the original level, in
        // time with it (the resamplers lose only the top of the band).
        if (c.lossless)
            EXPECT_GT(SnrDb(original, samples), 20);
        else
            EXPECT_NEAR(20 * std::log10(Rms(samples) / Rms(original)), 0, 1.5);
        // Through the whole conversion the image plays as the encoder alone makes these samples play.
        const QString image = BinPath(QFileInfo(path).completeBaseName() + ".bin");
        QFile::remove(image);
        ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
        const Encoded direct = EncodeDirectly(samples, AdpcmEncoderKind::kStandard);
        const std::vector<float> played = Played(ReadFile(image));
        EXPECT_NEAR(SnrDb(direct.original, played), SnrDb(direct.original, direct.played), 0.3);
        EXPECT_FALSE(report.levelling.dcRemoved);
    }

    const QString amr = WavePath(QStringLiteral("phone.amr"));
    ASSERT_TRUE(WriteFile(amr, Amr(false, 50)));
    RecordingSource source;
    RecordingResult result;
    const std::vector<float> samples = ReadAll(amr, source, result);
    ASSERT_EQ(result.error, RecordingError::kNone) << result.detail.toStdString();
    EXPECT_EQ(source.codec, QStringLiteral("amr_nb"));
    EXPECT_EQ(source.rate, 8000);
    EXPECT_EQ(samples.size(), static_cast<size_t>(kSecond));
}

// A cut file is converted as far as it goes and says where it ended.
TEST_F(RecordingImportTest, CutFilesConvertAsFarAsTheyGoAndSaySo) {
    const QString whole = Make(QStringLiteral("whole.mp3"), Args("-c:a libmp3lame -b:a 64k"));
    const QByteArray bytes = ReadFile(whole);
    const QString cut = WavePath(QStringLiteral("cut.mp3"));
    ASSERT_TRUE(WriteFile(cut, bytes.left(bytes.size() / 2)));
    ASSERT_EQ(Convert(cut).outcome, CommandOutcome::kSuccess);
    EXPECT_TRUE(report.endedEarly);
    EXPECT_EQ(report.skippedPackets, 0);
    EXPECT_NEAR(static_cast<double>(report.samples), kSecond / 2, kSecond / 8);
    EXPECT_TRUE(Say(DescribeConversion(report, {})).contains(
        QStringLiteral("警告：录音文件不完整，在0.5秒处提前结束，只转换了到此为止的部分（文件应有%1秒）")
            .arg(report.source.seconds, 0, 'f', 1)))
        << Say(DescribeConversion(report, {})).toStdString();
}

TEST_F(RecordingImportTest, PlainWavThroughTheConversionGivesTheImportsBytes) {
    const QString wav = Source();
    ASSERT_EQ(Convert(wav).text, Say(RText::kSuccess));
    const QByteArray converted = ReadFile(BinPath(QStringLiteral("source.bin")));
    ui.answers.push_back(true);
    ASSERT_EQ(ConvertWavIntoBin(wav, appDir, ui).text, Say(WavImportText::kSuccess));
    EXPECT_EQ(converted, ReadFile(BinPath(QStringLiteral("source.bin"))));
    EXPECT_EQ(report.gainDb, 0);
    EXPECT_EQ(report.samples, kSecond);
    EXPECT_EQ(ui.questions.size(), 1);  // the second conversion asked to replace the first
}

TEST_F(RecordingImportTest, ImageIsValidWithProgressAndAnOddSampleMadeWhole) {
    const QString path = Make(QStringLiteral("odd.wav"), Args("-c:a pcm_s16le -ar 32000 -ac 2 -t 0.50003"));
    ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
    const AudioImageCheck check = CheckAudioImage(BinPath(QStringLiteral("odd.bin")));
    ASSERT_EQ(check.result, ImageCheck::Valid);
    EXPECT_EQ(report.samples % 2, 1);
    EXPECT_EQ(check.header.DataLength, static_cast<uint32_t>((report.samples + 1) / 2));
    EXPECT_EQ(ui.events.first(), QStringLiteral("begin 100"));
    EXPECT_EQ(ui.events.mid(ui.events.size() - 2), (QStringList{QStringLiteral("progress 100"),
                                                                 QStringLiteral("end")}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(RecordingImportTest, LevelsToLoudnessUnderTheCeilingOrToPeak) {
    using Mode = LevelRequest::Mode;
    struct Case {
        const char* what;
        double scale;       // of the source
        bool click;         // a full-scale click that the ceiling has to hold
        LevelRequest level;
        double loudness;    // expected, NAN: not the target
        double peak;        // expected, NAN: at most the ceiling
    };
    const std::vector<Case> cases = {
        {"quiet speech raised to -16 LUFS", 0.05, false, {Mode::kLoudness, -16, -1}, -16, NAN},
        {"loud speech lowered to -23 LUFS", 1.0, false, {Mode::kLoudness, -23, -1}, -23, NAN},
        // The decoder cannot follow a one-sample click: what it plays stays far under it.
        {"a click holds the gain at the ceiling", 0.05, true, {Mode::kLoudness, -10, -1}, NAN, NAN},
        {"peak normalised to -3 dBFS", 0.05, false, {Mode::kPeak, -16, -3}, NAN, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path = Source(c.scale);
        if (c.click) {
            QByteArray wav = ReadFile(path);
            qToLittleEndian<qint16>(32767, wav.data() + 44 + 2 * 8000);
            ASSERT_TRUE(WriteFile(path, wav));
        }
        ASSERT_EQ(Convert(path, {c.level, AdpcmEncoderKind::kSearch}).text, Say(RText::kSuccess));
        ui.answers.push_back(true);  // the next case replaces the image
        EXPECT_EQ(report.clipped, 0);
        EXPECT_LE(report.peakDb, c.level.peak + 0.01);
        // The decoded peak follows the recording's within a few tenths of a decibel.
        if (!std::isnan(c.peak)) {
            EXPECT_GE(report.peakDb, c.peak - 0.5);
        }
        // Measured again on what the module will play.
        const std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("source.bin"))));
        LoudnessMeter meter(kSampleRate);
        meter.Add(played.data(), played.size());
        if (!std::isnan(c.loudness)) {
            EXPECT_NEAR(report.loudness, c.loudness, 0.5);
            EXPECT_NEAR(meter.Result().loudness, c.loudness, 0.5);
        } else if (c.level.mode == Mode::kLoudness) {
            EXPECT_LT(report.loudness, c.level.loudness - 1);
            EXPECT_EQ(report.levelling.decision.limit, GainLimit::kCeiling);
            EXPECT_GT(report.levelling.decision.shortDb, 1);
        }
    }
}

// The module's decoder holds its output between these; the waveform marks them red.
bool AtDecoderLimits(float v) {
    return v * 32768 <= kAdpcmPredictorMin * 4 || v * 32768 >= kAdpcmPredictorMax * 4;
}

TEST_F(RecordingImportTest, PeakAndClippingAreThoseOfWhatTheModulePlays) {
    const QString path = Make(QStringLiteral("hot.wav"), Args("-c:a pcm_f32le -af volume=4"));
    ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
    EXPECT_EQ(report.gainDb, 0);
    std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("hot.bin"))));
    EXPECT_GT(report.clipped, 0);
    EXPECT_EQ(report.clipped, std::count_if(played.begin(), played.end(), AtDecoderLimits));
    float peak = 0;
    for (float v : played) peak = std::max(peak, std::fabs(v));
    EXPECT_DOUBLE_EQ(report.peakDb, GainToDb(peak));
    EXPECT_TRUE(Say(DescribeConversion(report, {})).contains(QStringLiteral("削波采样：%1个").arg(report.clipped)));

    // A float recording with infinities, a NaN and the edges of the 16-bit range.
    const float values[] = {INFINITY, -INFINITY, NAN, 2.0f, -32768.5f / 32768, 32767.49f / 32768, -1.0f, 0.25f};
    QByteArray pcm;
    for (int i = 0; i < 200; ++i)
        for (float v : values) pcm += QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
    const QByteArray fmt = Le16(3) + Le16(1) + Le32(16000) + Le32(64000) + Le16(4) + Le16(32);
    const QString floats = WavePath(QStringLiteral("floats.wav"));
    ASSERT_TRUE(WriteFile(floats, Riff(Chunk("fmt ", fmt) + Chunk("data", pcm))));
    RecordingOptions options;
    options.level = {LevelRequest::Mode::kLoudness, -16, -1};
    options.removeDc = false;
    ASSERT_EQ(Convert(floats, options).text, Say(RText::kSuccess));
    EXPECT_EQ(report.levelling.nonNumbers, 3 * 200);
    // The non-numbers read as zero; a tenth of a second is levelled as a short word.
    EXPECT_EQ(report.levelling.decision.by, LevelledBy::kShortWord);
    EXPECT_LE(report.gainDb, -1 - GainToDb(2) + 0.01);
    EXPECT_LE(report.peakDb, -1);
    ui.answers.push_back(true);
    options.level = {};
    ASSERT_EQ(Convert(floats, options).text, Say(RText::kSuccess));
    played = Played(ReadFile(BinPath(QStringLiteral("floats.bin"))));
    EXPECT_EQ(report.clipped, std::count_if(played.begin(), played.end(), AtDecoderLimits));
    EXPECT_EQ(CheckAudioImage(BinPath(QStringLiteral("floats.bin"))).result, ImageCheck::Valid);
}

// A mono float WAV of these samples.
QByteArray FloatWav(const std::vector<float>& samples, quint32 rate = 16000) {
    const QByteArray fmt = Le16(3) + Le16(1) + Le32(rate) + Le32(rate * 4) + Le16(4) + Le16(32);
    const QByteArray data(reinterpret_cast<const char*>(samples.data()), static_cast<int>(samples.size() * 4));
    return Riff(Chunk("fmt ", fmt) + Chunk("data", data));
}

std::vector<float> Noise(double seconds, double peak, uint32_t seed = 3) {
    std::vector<float> x(static_cast<size_t>(seconds * kSecond));
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(peak * ((seed >> 8) / double(1 << 24) * 2 - 1));
    }
    return x;
}

std::vector<float> Speech(double scale) {
    std::vector<float> x = FromPcm(SpeechPcm(kSecond));
    for (float& v : x) v = static_cast<float>(v * scale);
    return x;
}

std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Recordings as they come, levelled: the figures reported are those of the decoded image.
TEST_F(RecordingImportTest, LevelsHoldOnWhatTheModulePlays) {
    using Mode = LevelRequest::Mode;
    const LevelRequest loudness{Mode::kLoudness, -16, -1};
    const LevelRequest peak{Mode::kPeak, -16, -1};
    const LevelRequest loud{Mode::kLoudness, -10, -1};
    std::vector<float> withNan = Speech(0.05);
    withNan[5000] = NAN;
    std::vector<float> withDc = Speech(0.05);
    for (float& v : withDc) v += 0.5f;
    std::vector<float> tone(160);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<float>(DbToGain(-3) * std::sin(2 * M_PI * i / 16));
    struct Case {
        const char* what;
        std::vector<float> samples;
        LevelRequest level;
        AdpcmEncoderKind encoder;
        double loudness;  // LUFS played, NAN: not the target
        double gainDb;    // NAN: not checked
        GainLimit limit;
    };
    const std::vector<Case> cases = {
        {"speech held by the ceiling, standard encoder", Speech(1), loud, AdpcmEncoderKind::kStandard, NAN, NAN,
         GainLimit::kCeiling},
        {"speech held by the ceiling, search encoder", Speech(1), loud, AdpcmEncoderKind::kSearch, NAN, NAN,
         GainLimit::kCeiling},
        {"dithered silence", Noise(5, 1.5 / 32768), peak, AdpcmEncoderKind::kStandard, NAN, 0, GainLimit::kNone},
        {"-60 dBFS hiss", Noise(5, DbToGain(-60)), peak, AdpcmEncoderKind::kStandard, NAN, 30, GainLimit::kCap},
        {"one NaN", withNan, loudness, AdpcmEncoderKind::kSearch, -16, NAN, GainLimit::kNone},
        {"half full scale of DC", withDc, loudness, AdpcmEncoderKind::kSearch, -16, NAN, GainLimit::kNone},
        {"10 ms tone", tone, loudness, AdpcmEncoderKind::kStandard, NAN, NAN, GainLimit::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WavePath(QStringLiteral("take.wav"));
        ASSERT_TRUE(WriteFile(path, FloatWav(c.samples)));
        ASSERT_EQ(Convert(path, {c.level, c.encoder}).text, Say(RText::kSuccess));
        ui.answers.push_back(true);
        const std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("take.bin"))));
        float playedPeak = 0;
        double sum = 0;
        for (float v : played) {
            playedPeak = std::max(playedPeak, std::fabs(v));
            sum += v;
        }
        LoudnessMeter meter(kSampleRate);
        meter.Add(played.data(), played.size());
        const double playedLoudness = meter.Result().loudness;
        const LevelDecision& d = report.levelling.decision;
        EXPECT_DOUBLE_EQ(report.peakDb, GainToDb(playedPeak));
        EXPECT_LE(report.peakDb, c.level.peak);
        EXPECT_EQ(report.clipped, std::count_if(played.begin(), played.end(), AtDecoderLimits));
        if (played.size() > kSecond / 2) {
            EXPECT_NEAR(std::fabs(sum / played.size()), 0, 0.002);
        }
        EXPECT_EQ(d.limit, c.limit);
        if (!std::isnan(c.gainDb)) {
            EXPECT_NEAR(report.gainDb, c.gainDb, 0.05);
        }
        if (!std::isnan(c.loudness)) {
            EXPECT_NEAR(playedLoudness, c.loudness, 0.5);
        }
        if (c.limit != GainLimit::kNone) {
            EXPECT_GT(d.shortDb, 1);
            const QString says = c.limit == GainLimit::kCap ? QStringLiteral("增益上限+30.0dB限制了增益")
                                                            : QStringLiteral("峰值上限-1.0dBFS限制了增益");
            EXPECT_TRUE(Say(DescribeConversion(report, c.level)).contains(says)) << Say(DescribeConversion(report, c.level)).toStdString();
        }
        if (c.limit == GainLimit::kCeiling) {
            EXPECT_NEAR(playedLoudness + d.shortDb, c.level.loudness, 0.5);
        }
    }
    EXPECT_EQ(report.levelling.nonNumbers, 0);
    EXPECT_TRUE(report.levelling.decision.byPeak);  // the tone, last
    EXPECT_GE(report.peakDb, -1.5);
    EXPECT_TRUE(Say(DescribeConversion(report, loudness)).contains(QStringLiteral("无法测量响度，按峰值调整")));
}

// A syllable said with one effort: a voiced vowel on 150 Hz, its harmonics shaped by two
// formants, with a raised-cosine onset and release of 20 ms.
std::vector<float> Syllable(double seconds) {
    std::vector<float> x(static_cast<size_t>(seconds * kSecond));
    const double ramp = 0.02 * kSecond;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / kSecond;
        double v = 0;
        for (int h = 1; h * 150 < 4000; ++h) {
            const double f = h * 150.0;
            const double weight = 1 / (1 + std::pow((f - 700) / 200, 2)) + 0.5 / (1 + std::pow((f - 1200) / 300, 2));
            v += weight * std::sin(2 * M_PI * f * t + h);
        }
        const double edge = std::min({1.0, double(i) / ramp, double(x.size() - i) / ramp});
        x[i] = static_cast<float>(0.12 * v * (0.5 - 0.5 * std::cos(M_PI * edge)));
    }
    return x;
}

// Syllables of these lengths, 60 ms apart, with 0.3 s of near silence before and after.
std::vector<float> Said(std::initializer_list<double> syllables) {
    std::vector<float> x = Noise(0.3, DbToGain(-70));
    for (double seconds : syllables) {
        if (x.size() > kSecond * 3 / 10) x.insert(x.end(), kSecond * 6 / 100, 0.0f);
        const std::vector<float> syllable = Syllable(seconds);
        x.insert(x.end(), syllable.begin(), syllable.end());
    }
    const std::vector<float> pause = Noise(0.3, DbToGain(-70), 7);
    x.insert(x.end(), pause.begin(), pause.end());
    return x;
}

// Digits and words of 0.15-0.6 s said as loud as a sentence are levelled as loud as it: a
// short word by its loudness over its own length, the rest by R128, none by its peak.
TEST_F(RecordingImportTest, ShortWordsAreLevelledAsLoudAsLongPrompts) {
    const QString sentencePath = WavePath(QStringLiteral("sentence.wav"));
    ASSERT_TRUE(WriteFile(sentencePath, FloatWav(Said({0.22, 0.3, 0.18, 0.35, 0.25, 0.2, 0.3, 0.28}))));
    const std::initializer_list<double> words[] = {{0.15}, {0.2}, {0.3}, {0.2, 0.2}, {0.27, 0.27}};
    for (double target : {-19.0, -23.0}) {
        RecordingOptions options;
        options.level = {LevelRequest::Mode::kLoudness, target, -1};
        options.trim = true;
        ui.answers.assign(10, true);
        ASSERT_EQ(Convert(sentencePath, options).text, Say(RText::kSuccess));
        const double sentenceGain = report.gainDb;
        EXPECT_EQ(report.levelling.decision.by, LevelledBy::kLoudness);
        for (const auto& word : words) {
            SCOPED_TRACE(word.size() * *word.begin());
            const QString path = WavePath(QStringLiteral("word.wav"));
            ASSERT_TRUE(WriteFile(path, FloatWav(Said(word))));
            ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
            const bool shortWord = report.samples < kShortestLoudnessSeconds * kSecond;
            EXPECT_EQ(report.levelling.decision.by, shortWord ? LevelledBy::kShortWord : LevelledBy::kLoudness);
            EXPECT_EQ(report.loudnessShortWord, shortWord);
            EXPECT_EQ(report.levelling.decision.limit, GainLimit::kNone);
            EXPECT_NEAR(report.loudness, target, 0.2);
            EXPECT_NEAR(report.gainDb, sentenceGain, 1.0);
            const QString said = Say(DescribeConversion(report, options.level));
            EXPECT_EQ(said.contains(QStringLiteral("短词响度")), shortWord) << said.toStdString();
        }
    }
}

// A recording under 0.2 s is kept whole when trimming is asked for, and the report says so
// rather than that nothing was cut.
TEST_F(RecordingImportTest, ARecordingTooShortToTrimSaysSo) {
    const QString path = WavePath(QStringLiteral("blip.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(Syllable(0.15))));
    RecordingOptions options = WindowRecordingOptions();
    options.encoder = AdpcmEncoderKind::kStandard;
    ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
    EXPECT_FALSE(report.levelling.trimmed);
    EXPECT_TRUE(report.levelling.trimTooShort);
    EXPECT_EQ(report.samples, report.sourceSamples);
    const QString text = Say(DescribeConversion(report, options.level));
    EXPECT_TRUE(text.contains(QStringLiteral("录音短于0.2秒，未裁剪"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("裁剪：开头"))) << text.toStdString();
}

// Speech with a few bursts of a square wave whose peak is at the ceiling already: the gain is
// nothing, so the image levelled to the ceiling is the plain one except where what the module
// played went over: only there it is encoded again, and the rest plays as before.
TEST_F(RecordingImportTest, PeaksOverTheCeilingAreHeldWhereTheyAreOnly) {
    std::vector<float> x = Join({Speech(0.5), Speech(0.3), Speech(0.5)});
    const size_t first = kSecond / 3, every = kSecond / 2, length = kSecond / 50;
    for (size_t burst = first; burst + length < x.size(); burst += every)
        for (size_t i = 0; i < length; ++i) x[burst + i] = (i / 8) % 2 ? 1.0f : -1.0f;
    for (float& v : x) v = static_cast<float>(v * DbToGain(-1));
    const QString path = WavePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(x)));
    for (AdpcmEncoderKind encoder : {AdpcmEncoderKind::kStandard, AdpcmEncoderKind::kSearch}) {
        SCOPED_TRACE(encoder == AdpcmEncoderKind::kSearch ? "search" : "standard");
        RecordingOptions options;
        options.encoder = encoder;
        options.removeDc = false;
        ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
        ui.answers.push_back(true);
        const std::vector<float> plain = Played(ReadFile(BinPath(QStringLiteral("take.bin"))));
        options.level = {LevelRequest::Mode::kPeak, -16, -1};
        ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
        ui.answers.push_back(true);
        const std::vector<float> held = Played(ReadFile(BinPath(QStringLiteral("take.bin"))));
        ASSERT_EQ(held.size(), plain.size());
        EXPECT_NEAR(report.gainDb, 0, 1e-6);
        const auto louder = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
        EXPECT_GT(GainToDb(std::fabs(*std::max_element(plain.begin(), plain.end(), louder))), -1);
        const double heldPeakDb = GainToDb(std::fabs(*std::max_element(held.begin(), held.end(), louder)));
        EXPECT_LE(heldPeakDb, -1);
        // Measured on the image as it ends up.
        EXPECT_DOUBLE_EQ(report.peakDb, heldPeakDb);
        LoudnessMeter meter(kSampleRate);
        meter.Add(held.data(), held.size());
        EXPECT_DOUBLE_EQ(report.loudness, meter.Result().loudness);
        EXPECT_GT(report.levelling.peaksHeld, 0);
        EXPECT_GT(report.levelling.peaksHeldDb, 0);
        // Changed from a little before each burst; as before again from a quarter of a second
        // after it.
        size_t changed = 0, far = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i] == plain[i]) continue;
            ++changed;
            const size_t sinceBurst = (i + every - first) % every;
            far += sinceBurst > kSecond / 4 && sinceBurst < every - kSecond / 20;
        }
        EXPECT_GT(changed, 0u);
        EXPECT_EQ(far, 0u);
    }
}

TEST_F(RecordingImportTest, ReportsNonNumbersDcAndSilenceLeftAsItIs) {
    std::vector<float> x = Speech(0.05);
    x[5000] = NAN;
    for (float& v : x) v += 0.5f;
    const QString path = WavePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(x)));
    ASSERT_EQ(Convert(path, {{LevelRequest::Mode::kLoudness, -16, -1}, {}}).text, Say(RText::kSuccess));
    EXPECT_EQ(report.levelling.nonNumbers, 1);
    EXPECT_TRUE(report.levelling.dcRemoved);
    const QString text = Say(DescribeConversion(report, {LevelRequest::Mode::kLoudness, -16, -1}));
    EXPECT_TRUE(text.contains(QStringLiteral("非数值采样：1个，按零处理"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("直流偏移：满刻度的50"))) << text.toStdString();

    // At 44.1 kHz one damaged sample is one, read as zero before resampling: the image is that
    // of the recording with a zero in its place, not one with a hole the resampler's width.
    std::vector<float> wide(44100);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<float>(0.3 * std::sin(i * 0.05));
    wide[20000] = 0;
    ui.answers.push_back(true);
    ASSERT_TRUE(WriteFile(path, FloatWav(wide, 44100)));
    ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
    const QByteArray zeroed = ReadFile(BinPath(QStringLiteral("take.bin")));
    wide[20000] = NAN;
    ui.answers.push_back(true);
    ASSERT_TRUE(WriteFile(path, FloatWav(wide, 44100)));
    ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
    EXPECT_EQ(report.levelling.nonNumbers, 1);
    EXPECT_TRUE(ReadFile(BinPath(QStringLiteral("take.bin"))) == zeroed) << "the damage spread";

    ui.answers.push_back(true);
    ASSERT_TRUE(WriteFile(path, FloatWav(Noise(2, 1.5 / 32768))));
    ASSERT_EQ(Convert(path, {{LevelRequest::Mode::kPeak, -16, -1}, {}}).text, Say(RText::kSuccess));
    EXPECT_TRUE(report.levelling.decision.silence);
    EXPECT_EQ(report.gainDb, 0);
}

// Room noise, then the words at 0.82 s, then room noise for 1.10 s.
TEST_F(RecordingImportTest, TrimCutsTheSilenceAtBothEnds) {
    const double wordsStart = 0.82;
    const double after = 1.10;
    struct Case {
        const char* what;
        std::vector<float> samples;
        double start;  // the words as they are in the recording
        double end;
    };
    const std::vector<Case> cases = {
        {"speech", Join({Noise(wordsStart, DbToGain(-60)), Speech(0.5), Noise(after, DbToGain(-60), 9)}),
         wordsStart, wordsStart + 1},
        // A breathy start 35 dB under the words is part of them.
        {"speech with a soft start",
         Join({Noise(wordsStart - 0.2, DbToGain(-60)), Noise(0.2, DbToGain(-41), 7), Speech(0.5),
               Noise(after, DbToGain(-60), 9)}),
         wordsStart - 0.2, wordsStart + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WavePath(QStringLiteral("take.wav"));
        ASSERT_TRUE(WriteFile(path, FloatWav(c.samples)));
        ASSERT_EQ(Convert(path, WindowRecordingOptions()).text, Say(RText::kSuccess));
        ui.answers.push_back(true);
        const double total = c.samples.size() / double(kSecond);
        EXPECT_NEAR(report.levelling.trimmedStart, c.start - kTrimMarginSeconds, 0.02);
        EXPECT_NEAR(report.levelling.trimmedEnd, total - c.end - kTrimMarginSeconds, 0.02);
        // On the decoded image the words begin and end one margin from its edges.
        const std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("take.bin"))));
        float peak = 0;
        for (float v : played) peak = std::max(peak, std::fabs(v));
        const auto loud = [peak](float v) { return std::fabs(v) >= peak * DbToGain(kTrimThresholdDb); };
        const auto first = std::find_if(played.begin(), played.end(), loud) - played.begin();
        const auto last = played.rend() - std::find_if(played.rbegin(), played.rend(), loud);
        EXPECT_NEAR(first / double(kSecond), kTrimMarginSeconds, 0.02);
        EXPECT_NEAR((report.samples - last) / double(kSecond), kTrimMarginSeconds, 0.02);
        EXPECT_TRUE(Say(DescribeConversion(report, {})).contains(
            QStringLiteral("裁剪：开头%1秒").arg(report.levelling.trimmedStart, 0, 'f', 2)));
    }

    ASSERT_TRUE(QFile::remove(BinPath(QStringLiteral("take.bin"))));
    const QString silence = WavePath(QStringLiteral("silence.wav"));
    ASSERT_TRUE(WriteFile(silence, FloatWav(Noise(2, 1.5 / 32768))));
    const CommandResult refused = Convert(silence, WindowRecordingOptions());
    EXPECT_EQ(refused.outcome, CommandOutcome::kFileFailure);
    EXPECT_EQ(refused.text, QStringLiteral("录音从头到尾都是静音，无法裁剪，未生成输出文件：") + silence);
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_FALSE(ui.busy);
}

// The search encoder against the standard one on real speech and on the speech-like signal,
// both decoded by the module's decoder: the encoders alone, and through the whole conversion.
TEST_F(RecordingImportTest, SearchEncoderGainsAtLeastOneAndAHalfDecibels) {
    const QString spoken = WavePath(QStringLiteral("spoken.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("-w"), spoken,
                  QStringLiteral("欢迎使用语音播放模块。请在听到提示音后说出您的姓名。今天晴，最高气温二十五度。")});
    ASSERT_TRUE(espeak.waitForFinished(60000) && espeak.exitCode() == 0);
    for (const QString& path : {spoken, Source()}) {
        SCOPED_TRACE(path.toStdString());
        RecordingSource source;
        RecordingResult result;
        const std::vector<float> samples = ReadAll(path, source, result);
        ASSERT_GT(samples.size(), 8000u);
        const Encoded standard = EncodeDirectly(samples, AdpcmEncoderKind::kStandard);
        const Encoded search = EncodeDirectly(samples, AdpcmEncoderKind::kSearch);
        const double alone = SnrDb(search.original, search.played) - SnrDb(standard.original, standard.played);
        double converted[2] = {};
        for (AdpcmEncoderKind kind : {AdpcmEncoderKind::kStandard, AdpcmEncoderKind::kSearch}) {
            RecordingOptions options;
            options.encoder = kind;
            ui.answers.push_back(true);
            ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
            converted[int(kind)] = SnrDb(standard.original, Played(ReadFile(BinPath(QFileInfo(path).completeBaseName() + ".bin"))));
        }
        const double through = converted[1] - converted[0];
        std::printf("search encoder gain: %+.2f dB alone, %+.2f dB through the conversion\n", alone, through);
        EXPECT_GE(alone, 1.5);
        // The speech fixture's own gain is 2.0 dB.
        EXPECT_GE(through, std::min(alone - 0.2, 1.8));
    }
}

// A word at 22.05 kHz with silence around it, as it comes, with a 5 % offset, with mains hum
// 32 dB under its peak, and with hiss 15 dB under it: trimmed alike where the speech stands out,
// refused with its reason where it does not.
TEST_F(RecordingImportTest, TrimHoldsWithAnOffsetAndWithHum) {
    const std::vector<float> word = Join({std::vector<float>(kSecond * 6 / 5), Speech(0.5),
                                          std::vector<float>(kSecond * 9 / 10)});
    struct Case {
        const char* what;
        double offset, humDb, hissDb;  // hum and hiss in dB under the peak; 0: none
        bool trimmed;
    };
    const std::vector<Case> cases = {
        {"clean", 0, 0, 0, true},
        {"offset", 0.05, 0, 0, true},
        {"hum", 0, 32, 0, true},
        {"hiss", 0, 0, 15, false},
    };
    float peak = 0;
    for (float v : word) peak = std::max(peak, std::fabs(v));
    double cleanStart = 0, cleanEnd = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> x = word;
        const std::vector<float> hiss = Noise(x.size() / double(kSecond), peak * DbToGain(-c.hissDb));
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] += static_cast<float>(c.offset);
            if (c.humDb > 0) x[i] += static_cast<float>(peak * DbToGain(-c.humDb) * std::sin(2 * M_PI * 50 * i / kSecond));
            if (c.hissDb > 0) x[i] += hiss[i];
        }
        const QString at16 = WavePath(QStringLiteral("16k.wav"));
        const QString path = WavePath(QStringLiteral("word.wav"));
        ASSERT_TRUE(WriteFile(at16, FloatWav(x)));
        ASSERT_TRUE(Ffmpeg({QStringLiteral("-y"), QStringLiteral("-i"), at16, QStringLiteral("-ar"),
                            QStringLiteral("22050"), QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), path}));
        RecordingOptions options = WindowRecordingOptions();
        options.encoder = AdpcmEncoderKind::kStandard;
        ui.answers.push_back(true);
        ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
        const LevelReport& level = report.levelling;
        EXPECT_EQ(level.dcRemoved, c.offset > 0);
        EXPECT_EQ(level.trimmed, c.trimmed);
        EXPECT_EQ(level.trimRefused, !c.trimmed);
        const QString text = Say(DescribeConversion(report, options.level));
        if (!c.trimmed) {
            EXPECT_TRUE(text.contains(QStringLiteral("未裁剪：语音只比背景噪声高"))) << text.toStdString();
            continue;
        }
        if (cleanEnd == 0) {
            cleanStart = level.trimmedStart;
            cleanEnd = level.trimmedEnd;
            EXPECT_NEAR(cleanStart, 1.2 - kTrimMarginSeconds, 0.02);
        }
        EXPECT_NEAR(level.trimmedStart, cleanStart, 0.1);
        EXPECT_NEAR(level.trimmedEnd, cleanEnd, 0.1);
        // No click where the image begins and ends, trimmed or, with the offset, not.
        const auto edgeDb = [this] {
            const std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("word.bin"))));
            float edge = 0;
            for (size_t i = 0; i < 80; ++i)
                edge = std::max({edge, std::fabs(played[i]), std::fabs(played[played.size() - 1 - i])});
            return GainToDb(edge);
        };
        EXPECT_LT(edgeDb(), c.humDb > 0 ? -20 : -50);
        if (c.offset == 0) continue;
        ui.answers.push_back(true);
        ASSERT_EQ(Convert(path).text, Say(RText::kSuccess));
        EXPECT_TRUE(report.levelling.dcRemoved);
        EXPECT_LT(edgeDb(), -60);
    }
}

// A 2 ms full-scale bump 0.39 s before a word, or 0.3 s after it: cut with the silence, so that
// the word gets the gain it gets alone, and said; left in, said to have held the gain.
TEST_F(RecordingImportTest, AClickApartFromTheWordIsCutAndHoldsNoGain) {
    const std::vector<float> take = Join({Noise(1, DbToGain(-60)), Speech(0.1), Noise(0.6, DbToGain(-60), 9)});
    const auto withClick = [&take](double at) {
        std::vector<float> x = take;
        for (int i = 0; i < 32; ++i) x[static_cast<size_t>(at * kSecond) + i] = static_cast<float>(std::sin(M_PI * (i + 0.5) / 32));
        return x;
    };
    struct Case {
        const char* what;
        std::vector<float> samples;
        const char* said;  // the report's line; none for the word alone
    };
    const std::vector<Case> cases = {
        {"the word alone", take, nullptr},
        {"a click before", withClick(1 - 0.39 - 0.002), "开头有一次短促的咔嗒声，已裁掉"},
        {"a click after", withClick(2.3), "结尾有一次短促的咔嗒声，已裁掉"},
    };
    RecordingOptions options = WindowRecordingOptions();
    options.encoder = AdpcmEncoderKind::kStandard;
    options.level.loudness = -19;
    double aloneGain = 0, aloneStart = 0, aloneEnd = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WavePath(QStringLiteral("take.wav"));
        ASSERT_TRUE(WriteFile(path, FloatWav(c.samples)));
        ui.answers.push_back(true);
        ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
        const LevelReport& level = report.levelling;
        const QString text = Say(DescribeConversion(report, options.level));
        if (!c.said) {
            aloneGain = report.gainDb;
            aloneStart = level.trimmedStart;
            aloneEnd = level.trimmedEnd;
            EXPECT_FALSE(text.contains(QStringLiteral("咔嗒声"))) << text.toStdString();
            continue;
        }
        EXPECT_NEAR(report.gainDb, aloneGain, 0.1);
        EXPECT_NEAR(level.trimmedStart, aloneStart, 0.011);
        EXPECT_NEAR(level.trimmedEnd, aloneEnd, 0.011);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << text.toStdString();
        EXPECT_EQ(level.decision.limit, GainLimit::kNone);
    }

    // Not trimmed, the click's peak is the one under the ceiling.
    options.trim = false;
    ui.answers.push_back(true);
    const QString path = WavePath(QStringLiteral("take.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(cases[1].samples)));
    ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
    EXPECT_EQ(report.levelling.decision.limit, GainLimit::kCeiling);
    EXPECT_LT(report.gainDb, aloneGain - 10);
    const TextList warnings = ConversionWarnings(report, options.level);
    const auto click = std::find_if(warnings.begin(), warnings.end(),
                                    [](const Text& t) { return t.KindName() == QByteArrayLiteral("click-limited-gain"); });
    ASSERT_NE(click, warnings.end());
    EXPECT_EQ(*click, QStringLiteral("开头有一次短促的咔嗒声，限制了增益（裁剪可将其裁掉）"));
}

// Hiss under a word, cut by trimming: what the module plays rises from nothing and falls to
// nothing at each end of the image, and two such images in a row join without the hiss
// switching on and off.
TEST_F(RecordingImportTest, CutEndsFadeSoThatHissNeverStartsOrStopsAtOnce) {
    std::vector<float> x = Join({std::vector<float>(kSecond / 2), Speech(0.5), std::vector<float>(kSecond / 2)});
    const std::vector<float> hiss = Noise(x.size() / double(kSecond), DbToGain(-35));
    for (size_t i = 0; i < x.size(); ++i) x[i] += hiss[i];
    const QString path = WavePath(QStringLiteral("hiss.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(x)));
    RecordingOptions options = WindowRecordingOptions();
    options.encoder = AdpcmEncoderKind::kStandard;
    options.level.loudness = -19;
    ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
    ASSERT_TRUE(report.levelling.trimmed);
    const std::vector<float> played = Played(ReadFile(BinPath(QStringLiteral("hiss.bin"))));
    const auto rmsDb = [](const std::vector<float>& y, size_t from, size_t to) {
        return 20 * std::log10(Rms(std::vector<float>(y.begin() + from, y.begin() + to)));
    };
    const size_t ms = kSecond / 1000, n = played.size();
    const double background = rmsDb(played, 10 * ms, 25 * ms);
    const std::vector<float> backwards(played.rbegin(), played.rend());
    for (const std::vector<float>* edge : {&played, &backwards}) {
        EXPECT_LT(rmsDb(*edge, 0, ms), background - 20);
        EXPECT_LT(rmsDb(*edge, 0, 2 * ms), rmsDb(*edge, 2 * ms, 5 * ms) - 6);
        EXPECT_LT(rmsDb(*edge, 2 * ms, 5 * ms), background);
    }
    EXPECT_NEAR(rmsDb(played, n - 25 * ms, n - 10 * ms), background, 3);

    DecodedSentence sentence;
    const QString image = BinPath(QStringLiteral("hiss.bin"));
    ASSERT_EQ(DecodeSentence({image, image}, 0, sentence).outcome, CommandOutcome::kSuccess);
    std::vector<float> joined(sentence.samples.begin(), sentence.samples.end());
    for (float& v : joined) v /= 32768.0f;
    const size_t join = sentence.starts.at(1);
    EXPECT_LT(rmsDb(joined, join - ms, join + ms), background - 15);
}

// Runs sox quietly; true on success.
bool Sox(const QStringList& arguments) {
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    return sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

constexpr double kMp3Frame = 1152.0 / 44100;

// An MP3 at 44.1 kHz with frames [first, first + count) damaged, counted from its first frame
// (ffmpeg's Info frame): their side information overwritten, so that the demuxer still finds
// each by its header and the decoder refuses it (big_values beyond 288).
QByteArray DamageMp3(QByteArray mp3, int first, int count) {
    static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    int at = 0;
    if (mp3.startsWith("ID3"))
        at = 10 + ((mp3[6] & 0x7F) << 21 | (mp3[7] & 0x7F) << 14 | (mp3[8] & 0x7F) << 7 | (mp3[9] & 0x7F));
    for (int frame = 0; frame < first + count; ++frame) {
        if (at + 21 > mp3.size()) return {};
        const auto byte = [&](int i) { return static_cast<uint8_t>(mp3[at + i]); };
        if (byte(0) != 0xFF || (byte(1) & 0xE0) != 0xE0) return {};
        if (frame >= first) mp3.replace(at + 4, 17, QByteArray(17, '\xFF'));
        at += 144000 * kKbps[byte(2) >> 4] / 44100 + (byte(2) >> 1 & 1);
    }
    return mp3;
}

// The peak of what the module plays inside a stretch, past the edges where the resampler and
// the encoder leave the sound around it.
double PeakInsideDb(const std::vector<float>& played, qint64 start, qint64 end) {
    const qint64 edge = kSecond / 100;
    float peak = 0;
    for (qint64 i = start + edge; i < std::min<qint64>(end - edge, static_cast<qint64>(played.size())); ++i)
        peak = std::max(peak, std::fabs(played[static_cast<size_t>(i)]));
    return GainToDb(peak);
}

// A recording plays on its own timeline: a phone's pause (AMR silence frames, as its DTX codes
// it), a gap in the timestamps and damaged packets all become silence of their length, and
// only the damage is warned of, with where it is.
TEST_F(RecordingImportTest, PausesGapsAndDamageBecomeSilenceOfTheirLength) {
    const QString words = WavePath(QStringLiteral("words.wav"));
    ASSERT_TRUE(WriteFile(words, FloatWav(Join({Speech(0.5), std::vector<float>(kSecond), Speech(0.5)}))));
    const QString dtx = WavePath(QStringLiteral("dtx.amr"));
    ASSERT_TRUE(Sox({words, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-t"),
                     QStringLiteral("amr-nb"), dtx}));

    const QString wide = WavePath(QStringLiteral("wide.awb"));
    ASSERT_TRUE(WriteFile(wide, Amr(true, 50, AmrFrames(9, 5) + AmrFrames(15, 0, 8) + AmrFrames(9, 5))));
    const QString damagedAmr = WavePath(QStringLiteral("damaged.amr"));
    ASSERT_TRUE(WriteFile(damagedAmr, Amr(false, 50, AmrFrames(14, 0, 3))));

    const QString three = WavePath(QStringLiteral("three.wav"));
    ASSERT_TRUE(WriteFile(three, FloatWav(Join({Speech(0.5), Speech(0.5), Speech(0.5)}))));
    const QString whole = WavePath(QStringLiteral("whole.mp3"));
    ASSERT_TRUE(Ffmpeg({QStringLiteral("-i"), three, QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                        QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                        whole}));
    RecordingSource source;
    RecordingResult read;
    const double wholeSeconds = ReadAll(whole, source, read).size() / double(kSecond);
    const QString damagedMp3 = WavePath(QStringLiteral("damaged.mp3"));
    const QByteArray damaged = DamageMp3(ReadFile(whole), 45, 20);
    ASSERT_FALSE(damaged.isEmpty());
    ASSERT_TRUE(WriteFile(damagedMp3, damaged));

    const QString gap = WavePath(QStringLiteral("gap.mka"));
    ASSERT_TRUE(Ffmpeg({QStringLiteral("-i"), words, QStringLiteral("-af"),
                        QStringLiteral("asetpts='if(gte(T,2),PTS+0.5/TB,PTS)'"), QStringLiteral("-c:a"),
                        QStringLiteral("pcm_s16le"), gap}));

    struct Stretch {
        double from, to;
    };
    struct Case {
        const char* what;
        QString path;
        double seconds;             // the recording's length
        double frame;               // a frame of it: how far the figures may be off
        double pauseLeast, pauseMost;  // seconds of silence put in for pauses and gaps
        std::vector<Stretch> damaged;
        int skipped;
        QString warning;
    };
    const std::vector<Case> cases = {
        // Its DTX codes all but the first few frames of the second of silence as a pause.
        {"AMR-NB from sox, with DTX", dtx, 3, 0.02, 0.6, 1, {}, 0, {}},
        {"AMR-WB with silence descriptors and no-data frames", wide, 1.2, 0.02, 0.2, 0.2, {}, 0, {}},
        {"AMR-NB with frames of a reserved type", damagedAmr, 1.06, 0.02, 0, 0, {{0.5, 0.56}}, 3,
         QStringLiteral("警告：第0.5–0.6秒无法解码，已以静音填充")},
        // The decoder's delay moves the stretch up to a frame earlier than its frames.
        {"MP3 with damaged frames", damagedMp3, wholeSeconds, kMp3Frame, 0, 0, {{44 * kMp3Frame, 64 * kMp3Frame}},
         20, QStringLiteral("警告：第1.1–1.7秒无法解码，已以静音填充")},
        // Its packets are 1024 samples long.
        {"Matroska whose timestamps skip half a second", gap, 3.5, 0.064, 0.5, 0.5, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Convert(c.path).text, Say(RText::kSuccess));
        ui.answers.push_back(true);
        EXPECT_NEAR(report.sourceSamples / double(kSecond), c.seconds, c.frame);
        EXPECT_EQ(report.samples, report.sourceSamples);
        EXPECT_EQ(report.skippedPackets, c.skipped);
        double pause = 0;
        std::vector<Stretch> damaged;
        const std::vector<float> played = Played(ReadFile(BinPath(QFileInfo(c.path).completeBaseName() + ".bin")));
        for (const FilledStretch& f : report.filled) {
            if (f.undecodable)
                damaged.push_back({f.start / double(kSecond), f.end / double(kSecond)});
            else
                pause += (f.end - f.start) / double(kSecond);
            EXPECT_LT(PeakInsideDb(played, f.start, f.end), -60) << f.start;
        }
        EXPECT_GE(pause, c.pauseLeast - c.frame);
        EXPECT_LE(pause, c.pauseMost + c.frame);
        ASSERT_EQ(damaged.size(), c.damaged.size());
        for (size_t i = 0; i < damaged.size(); ++i) {
            EXPECT_NEAR(damaged[i].from, c.damaged[i].from - c.frame / 2, c.frame / 2 + 0.001);
            EXPECT_NEAR(damaged[i].to - damaged[i].from, c.damaged[i].to - c.damaged[i].from, 0.001);
        }
        const QStringList warnings = Say(ConversionWarnings(report, {})).filter(QStringLiteral("无法解码"));
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
    }
}

// Room noise, then words with a pause where the timestamps skip, then room noise: the silence
// put in the pause is neither the recording's background nor part of its offset, so the words
// are found against the noise, and the pause stays silent.
TEST_F(RecordingImportTest, FilledSilenceIsNotTheRecordingsBackgroundOrOffset) {
    const double offset = 0.02;
    std::vector<float> x = Join({Noise(1, DbToGain(-45)), Speech(0.5), Noise(1, DbToGain(-45), 9)});
    for (float& v : x) v += static_cast<float>(offset);
    const QString at16 = WavePath(QStringLiteral("16k.wav"));
    const QString path = WavePath(QStringLiteral("paused.mka"));
    ASSERT_TRUE(WriteFile(at16, FloatWav(x)));
    ASSERT_TRUE(Ffmpeg({QStringLiteral("-i"), at16, QStringLiteral("-af"),
                        QStringLiteral("asetpts='if(gte(T,1.5),PTS+0.6/TB,PTS)'"), QStringLiteral("-c:a"),
                        QStringLiteral("pcm_s16le"), path}));
    RecordingOptions options = WindowRecordingOptions();
    options.encoder = AdpcmEncoderKind::kStandard;
    ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
    const LevelReport& level = report.levelling;
    ASSERT_EQ(report.filled.size(), 1u);
    EXPECT_NEAR(report.sourceSamples / double(kSecond), 3.6, 0.07);
    EXPECT_TRUE(level.dcRemoved);
    EXPECT_NEAR(level.dcOffset, offset, 0.001);
    EXPECT_TRUE(level.trimmed);
    EXPECT_NEAR(level.trimmedStart, 1 - kTrimMarginSeconds, 0.02);
    EXPECT_NEAR(level.trimmedEnd, 1 - kTrimMarginSeconds, 0.02);
    const qint64 cut = std::llround(level.trimmedStart * kSecond);
    EXPECT_LT(PeakInsideDb(Played(ReadFile(BinPath(QStringLiteral("paused.bin")))), report.filled[0].start - cut,
                           report.filled[0].end - cut),
              -60);
}

// A word whose tops were cut flat at full scale: the source's clipping is counted in its own
// samples, and the levels are those of the trimmed word the module plays.
TEST_F(RecordingImportTest, ClippingOfTheSourceIsCountedAndLevelsAreThoseOfWhatIsKept) {
    QByteArray pcm = SpeechPcm(kSecond);
    qint64 flat = 0, inRuns = 0;
    int run = 0;
    for (int i = 0; i < kSecond; ++i) {
        int v = std::clamp(qFromLittleEndian<qint16>(pcm.constData() + 2 * i) * 3, -32767, 32767);
        // Dither breaks every third flat sample off its run.
        if (std::abs(v) == 32767 && i % 3 == 0) v -= v > 0 ? 1 : -1;
        qToLittleEndian<qint16>(static_cast<qint16>(v), pcm.data() + 2 * i);
        run = std::abs(v) == 32767 ? run + 1 : 0;
        flat += run > 0 ? 1 : 0;
        inRuns += run == 2 ? 2 : run > 2 ? 1 : 0;
    }
    ASSERT_GT(inRuns, 100);
    ASSERT_GT(flat, inRuns + 100);
    const QByteArray silence(kSecond * 2, '\0');
    const QString path = WavePath(QStringLiteral("hot.wav"));
    ASSERT_TRUE(WriteFile(path, Wav(silence + pcm + silence)));
    RecordingOptions options = WindowRecordingOptions();
    options.encoder = AdpcmEncoderKind::kStandard;
    ASSERT_EQ(Convert(path, options).text, Say(RText::kSuccess));
    EXPECT_EQ(report.sourceClipped, flat);
    EXPECT_EQ(report.sourceClippedInRuns, inRuns);
    EXPECT_EQ(report.sourceSamples, 3 * kSecond);
    EXPECT_TRUE(report.levelling.trimmed);
    EXPECT_NEAR(report.loudness, options.level.loudness, 0.5);
    EXPECT_EQ(report.levelling.decision.limit, GainLimit::kNone);
    const QString text = Say(DescribeConversion(report, options.level));
    EXPECT_TRUE(text.contains(QStringLiteral("警告：录音本身已削波，满刻度采样%1个，其中连续的%2个").arg(flat).arg(inRuns)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("还差"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3.0秒 → 16000Hz单声道"))) << text.toStdString();

    // Levelled down below the ceiling, what is played is clipped no more; the source still is.
    ui.answers.push_back(true);
    ASSERT_EQ(Convert(path, {{LevelRequest::Mode::kLoudness, -23, -1}, {}}).text, Say(RText::kSuccess));
    EXPECT_EQ(report.sourceClipped, flat);
    EXPECT_EQ(report.clipped, 0);
}

// A long conversion keeps its window served in every step: reading (the first fifth of the
// bar with the search encoder), the passes that measure (the next twentieth) and encoding with
// its held peaks (the rest). Counted, not timed.
TEST_F(RecordingImportTest, EveryStepOfALongConversionServesTheWindow) {
    std::vector<float> x;
    for (int i = 0; i < 14; ++i) {
        const std::vector<float> part = Speech(i % 2 ? 0.9 : 0.3);
        x.insert(x.end(), part.begin(), part.end());
    }
    const QString path = WavePath(QStringLiteral("long.wav"));
    ASSERT_TRUE(WriteFile(path, FloatWav(x, 22050)));
    ASSERT_EQ(Convert(path, WindowRecordingOptions()).text, Say(RText::kSuccess));
    const auto servedIn = [this](int from, int to) {
        int calls = 0;
        for (const auto& [position, count] : ui.servedAt) calls += position >= from && position < to ? count : 0;
        return calls;
    };
    EXPECT_GE(servedIn(0, 20), 3);
    EXPECT_GE(servedIn(20, 25), 3);  // a block at a time: 4 blocks, the last at 25 %
    EXPECT_GE(servedIn(25, 100), 3);
}

TEST_F(RecordingImportTest, BadInputIsNamedAndNothingIsWritten) {
    const QString missing = WavePath(QStringLiteral("missing.mp3"));
    const QString dangling = WavePath(QStringLiteral("dangling.mp3"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    const QString folder = WavePath(QStringLiteral("folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = WavePath(QStringLiteral("pipe.wav"));
    ASSERT_TRUE(MakePipe(pipe));
    const QString garbage = WavePath(QStringLiteral("garbage.mp3"));
    ASSERT_TRUE(WriteFile(garbage, QByteArray(3000, '\x5A')));
    const QString video = WavePath(QStringLiteral("video.mp4"));
    ASSERT_TRUE(Ffmpeg(Args("-f lavfi -i testsrc=size=64x48:duration=0.2 -c:v mpeg4") << video));
    const QString empty = WavePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(WriteFile(empty, Wav(QByteArray())));
    // 8-bit 8 kHz: 16,776,897 bytes are 33,553,794 samples at 16 kHz, two too many. Sparse.
    const QString tooLong = WavePath(QStringLiteral("long.wav"));
    {
        const qint64 bytes = 16776897;
        const QByteArray fmt = Le16(1) + Le16(1) + Le32(8000) + Le32(8000) + Le16(1) + Le16(8);
        const QByteArray header = QByteArray("RIFF") + Le32(4 + 24 + 8 + bytes + 1) + "WAVE" +
                                  Chunk("fmt ", fmt) + "data" + Le32(bytes);
        QFile file(tooLong);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(header) == header.size());
        ASSERT_TRUE(file.resize(header.size() + bytes + 1));
    }
    // The limit in the text is the one that holds.
    const QString kTooLongText = QStringLiteral("录音超过33553792个采样（16kHz下约35分钟），音频文件容纳不下：");
    using R = RecordingRefusal;
    struct Case {
        QString path;
        R refusal;
        QString text;
    };
    const std::vector<Case> cases = {
        {missing, R::kMissing, QStringLiteral("打开录音文件失败，文件不存在：") + missing},
        {dangling, R::kMissing, QStringLiteral("打开录音文件失败，文件不存在：") + dangling},
        {folder, R::kNotAFile, QStringLiteral("打开录音文件失败，不是普通文件：") + folder},
        {pipe, R::kNotAFile, QStringLiteral("打开录音文件失败，不是普通文件：") + pipe},
        {garbage, R::kUnreadable, QStringLiteral("无法读取录音文件：") + garbage + QStringLiteral("（不是可识别的录音文件）")},
        {video, R::kNoAudio, QStringLiteral("录音文件中没有音频：") + video},
        {empty, R::kNoSamples, QStringLiteral("录音文件中没有音频数据：") + empty},
        {tooLong, R::kTooLong, kTooLongText + tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const CommandResult result = Convert(c.path, {{LevelRequest::Mode::kLoudness, -16, -1}, {}});
        EXPECT_EQ(result.outcome, CommandOutcome::kFileFailure);
        EXPECT_EQ(report.refusal, c.refusal);
        EXPECT_EQ(result.text, c.text) << Say(result.text).toStdString();
        EXPECT_TRUE(BinFiles().isEmpty());
        EXPECT_FALSE(ui.busy);
    }
    EXPECT_TRUE(ui.questions.isEmpty());
    // FFmpeg's own words go beside the message, not into it.
    EXPECT_EQ(Convert(garbage).detail, QStringLiteral("Invalid argument"));

}

TEST_F(RecordingImportTest, AsksBeforeReplacingAndKeepsTheOldImageOnCancelOrFailure) {
    const QString path = Make(QStringLiteral("memo.m4a"), Args("-c:a aac"));
    const QString image = BinPath(QStringLiteral("memo.bin"));
    ASSERT_TRUE(WriteFile(image, "old"));
    EXPECT_EQ(Convert(path).outcome, CommandOutcome::kNothing);
    EXPECT_EQ(ui.questions, QStringList(image + QStringLiteral(" 文件已存在，替换吗？")));
    EXPECT_EQ(ReadFile(image), QByteArray("old"));
    EXPECT_TRUE(ui.events.isEmpty());

    ui.answers.push_back(true);
    {
        FileSizeLimit full(4096);
        // The import's text, and the file's own reason beside it.
        const CommandResult result = Convert(path);
        EXPECT_EQ(result.text, Say(WavImportText::kWriteFailed));
        EXPECT_FALSE(result.detail.isEmpty());
    }
    EXPECT_EQ(ReadFile(image), QByteArray("old"));
    EXPECT_EQ(BinFiles(), QStringList(QStringLiteral("memo.bin")));
    EXPECT_FALSE(ui.busy);
}

// Whatever throws inside a conversion (here the screen, once the encoding has begun and the
// meter's thread follows it) ends it as a failure of its own kind: nothing written, the screen
// free again, no thread left behind.
TEST_F(RecordingImportTest, AnExceptionInsideIsAFailureThatLeavesNothing) {
    struct GoneUi : ScriptedUi {
        void KeepServed() override {
            if (progressPosition >= 25) throw std::runtime_error("screen gone");
            ScriptedUi::KeepServed();
        }
    } gone;
    const QString path = Source();
    const int threadsBefore = ThreadsOfThisProcess();
    const CommandResult result =
        ConvertRecordingInto(path, appDir + QStringLiteral("bin/"), WindowRecordingOptions(), gone, report);
    EXPECT_EQ(result.outcome, CommandOutcome::kFileFailure);
    EXPECT_EQ(result.text, QStringLiteral("转换失败，未生成输出文件：") + path);
    EXPECT_EQ(result.Kind(), QStringLiteral("conversion-failed"));
    EXPECT_EQ(result.detail, QStringLiteral("screen gone"));
    EXPECT_EQ(report.refusal, RecordingRefusal::kFailed);
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_FALSE(gone.busy);
    EXPECT_EQ(gone.events.value(gone.events.size() - 1), QStringLiteral("end"));
    EXPECT_TRUE(ThreadsBackTo(threadsBefore)) << threadsBefore << " threads before";
}

TEST_F(RecordingImportTest, StopsWhenAskedLeavingNothing) {
    const QString path = Source();
    const StopSource stop;
    stop.RequestStop();
    for (LevelRequest::Mode mode : {LevelRequest::Mode::kNone, LevelRequest::Mode::kLoudness}) {
        RecordingOptions options;
        options.level.mode = mode;
        options.stop = stop.Token();
        EXPECT_EQ(Convert(path, options).text, QStringLiteral("转换已中断，未生成输出文件：") + path);
        EXPECT_TRUE(BinFiles().isEmpty());
        EXPECT_FALSE(ui.busy);
    }
}

}  // namespace
