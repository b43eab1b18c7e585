// orvelctl record against the private sound server, its null sink heard as the microphone.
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

using SoundRecorderTest = AppDirFixture;

// A quiet spoken prompt with silence around it comes back as an image of the prompt alone,
// at the window's loudness.
TEST_F(SoundRecorderTest, ATakeComesBackTrimmedAndLevelled) {
    VirtualMicrophone microphone(appDir);
    ASSERT_TRUE(microphone.Ready());
    ASSERT_TRUE(WriteFile(appDir + "prompt.wav", Wav(QuietSpeechPcm(3 * kTakeRate / 2))));
    QProcess ctl;
    ctl.start(ORVELCTL, {"record", "--out", appDir + "take.bin", "--seconds", "3", "--json"});
    ASSERT_TRUE(VirtualMicrophone::WaitForListener());
    WaitFor([] { return false; }, 500);  // silence first
    ASSERT_TRUE(VirtualMicrophone::Play(appDir + "prompt.wav"));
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
        QString server;  // empty: the test's own (without a microphone: the monitor is no input)
        int status;
        QString kind;
    } cases[] = {
        {{"--out", appDir + "take.bin", "--seconds", "2"}, "unix:" + appDir + "no-server", 4, "no-sound-input"},
        {{"--out", appDir + "take.bin", "--seconds", "2"}, {}, 4, "no-sound-input"},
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
        const QStringList arguments = QStringList{"record", "--json"} + c.arguments;
        ctl.start(ORVELCTL, arguments);
        ASSERT_TRUE(ctl.waitForFinished(30000));
        const QByteArray out = ctl.readAllStandardOutput();
        EXPECT_EQ(ctl.exitCode(), c.status) << arguments.join(' ').toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(out).object()["kind"].toString(), c.kind) << out.constData();
        EXPECT_FALSE(QFile::exists(appDir + "take.bin"));
    }
}

}  // namespace
