// orvelctl record against the private sound server: a remapped source of the null sink's monitor
// is the default input (Qt lists no monitors as inputs), and what is played into the sink is
// what the "microphone" hears.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "RecordingImport.h"
#include "SoundFixtures.h"

namespace {

using namespace fixtures;

constexpr int kTakeRate = 16000;

QString TakePactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start("pactl", arguments);
    pactl.waitForFinished(10000);
    return QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
}

class SoundRecorderTest : public AppDirFixture {
protected:
    void SetUp() override {
        AppDirFixture::SetUp();
        module_ = TakePactl({"load-module", "module-remap-source", "source_name=orvel_mic", "master=orvel_test.monitor"});
        ASSERT_FALSE(module_.isEmpty());
        TakePactl({"set-default-source", "orvel_mic"});
        // An idle null sink's monitor delivers nothing: a silent stream keeps it running, as a
        // microphone delivers its room's quiet.
        keepAlive_.start("pacat", {"--raw", "--format=s16le", "--rate=16000", "--channels=1", "--latency-msec=10",
                                   "--device=orvel_test", "/dev/zero"});
        ASSERT_TRUE(WaitFor([] { return !TakePactl({"list", "short", "sink-inputs"}).isEmpty(); }, 10000));
        // A fresh remapped source delivers only once something has been played into the sink.
        ASSERT_TRUE(WriteFile(appDir + "blip.wav", Wav(TonePcm(kTakeRate / 20, 440, 100))));
        ASSERT_EQ(QProcess::execute("paplay", {appDir + "blip.wav"}), 0);
    }
    void TearDown() override {
        keepAlive_.terminate();
        keepAlive_.waitForFinished(5000);
        if (!module_.isEmpty()) TakePactl({"unload-module", module_});
        AppDirFixture::TearDown();
    }

    QString module_;
    QProcess keepAlive_;
};

// A quiet spoken prompt with silence around it comes back as an image of the prompt alone,
// at the window's loudness.
TEST_F(SoundRecorderTest, ATakeComesBackTrimmedAndLevelled) {
    constexpr int kSpoken = 3 * kTakeRate / 2;
    QByteArray quiet = SpeechPcm(kSpoken);
    for (int i = 0; i < kSpoken; ++i) {  // about 20 dB under the speech signal's own level
        const auto s = qFromLittleEndian<qint16>(quiet.constData() + 2 * i);
        qToLittleEndian<qint16>(static_cast<qint16>(s / 10), quiet.data() + 2 * i);
    }
    ASSERT_TRUE(WriteFile(appDir + "prompt.wav", Wav(quiet)));
    QProcess ctl;
    ctl.start(ORVELCTL, {"record", "--out", appDir + "take.bin", "--seconds", "3", "--json"});
    ASSERT_TRUE(ctl.waitForStarted());
    // Silence first, once the take has begun.
    // (the remapped source reads the monitor itself: one stream besides orvelctl's)
    ASSERT_TRUE(WaitFor([] { return TakePactl({"list", "short", "source-outputs"}).split('\n').size() >= 2; }, 10000));
    WaitFor([] { return false; }, 500);
    ASSERT_EQ(QProcess::execute("paplay", {appDir + "prompt.wav"}), 0);
    ASSERT_TRUE(ctl.waitForFinished(30000));
    const QByteArray out = ctl.readAllStandardOutput();
    ASSERT_EQ(ctl.exitCode(), 0) << out.constData() << ctl.readAllStandardError().constData();
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    EXPECT_NEAR(json["recordedSeconds"].toDouble(), 3.0, 0.2);
    // The silence before and after went; the prompt (1.5 s) stayed.
    EXPECT_GT(json["seconds"].toDouble(), 1.3);
    EXPECT_LT(json["seconds"].toDouble(), 2.0);
    EXPECT_GT(json["trimmedStart"].toDouble(), 0.3) << out.constData();
    EXPECT_GT(json["trimmedEnd"].toDouble(), 0.5);
    EXPECT_GT(json["gainDb"].toDouble(), 10);
    EXPECT_NEAR(json["loudnessLufs"].toDouble(), WindowRecordingOptions().level.loudness, 1.0);
    DecodedImage decoded;
    ASSERT_EQ(DecodeImage(appDir + "take.bin", decoded).outcome, CommandOutcome::kSuccess);
    EXPECT_NEAR(static_cast<double>(decoded.samples.size()) / kTakeRate, json["seconds"].toDouble(), 0.05);
}

// Refusals before anything is recorded, each with its kind; no image is left behind.
TEST_F(SoundRecorderTest, Refusals) {
    const struct {
        QStringList arguments;
        QString server;  // empty: the test's own
        int status;
        QString kind;
    } cases[] = {
        {{"--seconds", "2"}, "unix:" + appDir + "no-server", 4, "no-sound-input"},
        {{}, {}, 2, "usage"},  // no --out
        {{"--out", appDir + "take.bin", "--seconds", "0"}, {}, 2, "usage"},
    };
    for (const auto& c : cases) {
        QProcess ctl;
        if (!c.server.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PULSE_SERVER", c.server);
            ctl.setProcessEnvironment(environment);
        }
        QStringList arguments = QStringList{"record", "--json"} + c.arguments;
        if (c.status == 4) arguments << "--out" << appDir + "take.bin";
        ctl.start(ORVELCTL, arguments);
        ASSERT_TRUE(ctl.waitForFinished(30000));
        const QByteArray out = ctl.readAllStandardOutput();
        EXPECT_EQ(ctl.exitCode(), c.status) << arguments.join(' ').toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(out).object()["kind"].toString(), c.kind) << out.constData();
        EXPECT_FALSE(QFile::exists(appDir + "take.bin"));
    }
}

}  // namespace
