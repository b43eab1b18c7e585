// Plays into the private sound server the fixture tests start (PULSE_SERVER) and records its
// null sink's monitor with parec, as a microphone on the loudspeaker would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "ScriptedUi.h"
#include "SoundFixtures.h"
#include "SoundPlayer.h"
#include "WavImport.h"

namespace {

using namespace fixtures;

constexpr int kRate = 16000;
const QString kSink = QStringLiteral("orvel_test");

// Records the sink's monitor at 16 kHz mono. A silent stream keeps the sink running, so the
// monitor delivers from the first moment instead of from the first sound.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& file) : file_(file) {
        const QStringList format{"--raw", "--format=s16le", "--rate=16000", "--channels=1",
                                 "--latency-msec=10"};
        keepAlive_.start("pacat", format + QStringList{"--device=" + kSink, "/dev/zero"});
        parec_.setStandardOutputFile(file_);
        parec_.start("parec", format + QStringList{"--device=" + kSink + ".monitor"});
    }
    ~MonitorRecorder() { Stop(); }

    bool Started() {
        return WaitFor([this] { return QFile(file_).size() > 0; }, 5000);
    }

    std::vector<int16_t> Stop() {
        for (QProcess* p : {&parec_, &keepAlive_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            p->waitForFinished(5000);
        }
        const QByteArray raw = ReadFile(file_);
        std::vector<int16_t> samples(raw.size() / 2);
        memcpy(samples.data(), raw.constData(), samples.size() * 2);
        return samples;
    }

private:
    QString file_;
    QProcess keepAlive_;
    QProcess parec_;
};

int Onset(const std::vector<int16_t>& s, int threshold = 500) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > threshold) return int(i);
    return -1;
}

int LastLoud(const std::vector<int16_t>& s, int threshold = 500) {
    for (size_t i = s.size(); i-- > 0;)
        if (std::abs(s[i]) > threshold) return int(i);
    return -1;
}

// Normalised correlation of `played` with the recording from `lag` on, over the whole of
// `played` (what the recording lacks counts as silence).
double Correlation(const std::vector<int16_t>& played, const std::vector<int16_t>& recorded, int lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        const long j = long(i) + lag;
        const double x = played[i];
        const double y = j >= 0 && j < long(recorded.size()) ? recorded[j] : 0;
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// Aligns the starts by the first sound, then finds the best lag within 20 ms of that.
double BestCorrelation(const std::vector<int16_t>& played, const std::vector<int16_t>& recorded) {
    const int coarse = Onset(recorded) - Onset(played);
    double best = 0;
    for (int lag = coarse - 320; lag <= coarse + 320; ++lag)
        best = std::max(best, Correlation(played, recorded, lag));
    return best;
}

class SoundPlayerTest : public AppDirFixture {
protected:
    SoundPlayer::Samples Image(const QByteArray& pcm) {
        return std::make_shared<const std::vector<int16_t>>(PlayedSamples(appDir, pcm));
    }
};

TEST_F(SoundPlayerTest, TheSoundOutputPlaysWhatTheDecoderGives) {
    const SoundPlayer::Samples samples = Image(ShapePcm() + SpeechPcm(kRate));
    MonitorRecorder recorder(appDir + "monitor.raw");
    ASSERT_TRUE(recorder.Started());
    SoundPlayer player;
    int finished = 0;
    QObject::connect(&player, &SoundPlayer::Finished, [&] { ++finished; });
    ASSERT_TRUE(player.Play(samples).Playing());
    EXPECT_TRUE(player.IsPlaying());  // Play returned while the sound goes on
    ASSERT_TRUE(WaitFor([&] { return finished > 0; }, 15000));
    EXPECT_FALSE(player.IsPlaying());
    WaitFor([] { return false; }, 200);
    const std::vector<int16_t> recorded = recorder.Stop();

    const double correlation = BestCorrelation(*samples, recorded);
    RecordProperty("correlation", QString::number(correlation, 'f', 4).toStdString());
    EXPECT_GE(correlation, 0.9);
    EXPECT_EQ(finished, 1);
}

TEST_F(SoundPlayerTest, StoppingHalfwayEndsTheSoundThere) {
    const SoundPlayer::Samples samples = Image(TonePcm(3 * kRate, 440, 12000));
    MonitorRecorder recorder(appDir + "monitor.raw");
    ASSERT_TRUE(recorder.Started());
    SoundPlayer player;
    ASSERT_TRUE(player.Play(samples).Playing());
    ASSERT_TRUE(WaitFor([&] { return player.PlayedSamples() >= kRate; }, 10000));
    const qint64 stoppedAt = player.PlayedSamples();
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    WaitFor([] { return false; }, 700);  // what would have come next, had it not stopped
    const std::vector<int16_t> recorded = recorder.Stop();

    const int sounded = LastLoud(recorded) - Onset(recorded);
    EXPECT_NEAR(sounded, stoppedAt, kRate / 4);
    EXPECT_LT(sounded, 3 * kRate / 2);
}

// The longest run of quiet samples between the first and the last sound of a recording.
int LongestQuietRun(const std::vector<int16_t>& s) {
    int longest = 0, run = 0;
    for (int i = Onset(s); i >= 0 && i <= LastLoud(s); ++i) {
        run = std::abs(s[i]) > 500 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// A window busy for longer than the output's buffer (a screenshot, a slow paint) does not
// hold the sound up.
TEST_F(SoundPlayerTest, TheSoundKeepsTimeWhileTheEventLoopStalls) {
    const SoundPlayer::Samples samples = Image(TonePcm(kRate, 440, 12000));
    MonitorRecorder recorder(appDir + "monitor.raw");
    ASSERT_TRUE(recorder.Started());
    SoundPlayer player;
    ASSERT_TRUE(player.Play(samples).Playing());
    ASSERT_TRUE(WaitFor([&] { return player.PlayedSamples() >= kRate / 4; }, 5000));
    QThread::msleep(300);
    ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 10000));
    const std::vector<int16_t> recorded = recorder.Stop();

    // A 440 Hz tone is quiet for a sample or two at each crossing; a gap is far longer.
    EXPECT_LT(LongestQuietRun(recorded), kRate / 200);
    EXPECT_NEAR(LastLoud(recorded) - Onset(recorded), int(samples->size()), kRate / 50);
}

TEST_F(SoundPlayerTest, ASecondSoundStopsTheFirst) {
    const SoundPlayer::Samples first = Image(TonePcm(3 * kRate, 440, 12000));
    SoundPlayer player;
    int finished = 0;
    QObject::connect(&player, &SoundPlayer::Finished, [&] { ++finished; });
    ASSERT_TRUE(player.Play(first).Playing());
    WaitFor([] { return false; }, 200);
    ASSERT_TRUE(player.Play(Image(TonePcm(kRate / 4, 880, 12000))).Playing());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.TotalSamples(), kRate / 4);
    ASSERT_TRUE(WaitFor([&] { return finished == 2; }, 5000));
}

// orvelctl listen, against the server and without one.
TEST_F(SoundPlayerTest, OrvelctlListen) {
    ScriptedUi ui;
    ASSERT_TRUE(WriteFile(appDir + "short.wav", Wav(TonePcm(kRate / 4, 660, 8000))));
    ASSERT_EQ(ConvertWavIntoFolder(appDir + "short.wav", appDir, ui).outcome, CommandOutcome::kSuccess);
    const QString image = appDir + "short.bin";
    const QString noServer = "unix:" + appDir + "no-server";
    const struct {
        QStringList arguments;
        QString server;  // empty: the test's own
        int status;
        QString out, err;
    } cases[] = {
        {{"listen", "--list-devices"}, {}, 0, "* " + kSink + "\tNull Output\n", ""},
        {{"listen", image, image}, {}, 0,
         image + ": 播放完毕（0.25秒）\n" + image + ": 播放完毕（0.25秒）\n", ""},
        {{"listen", "--device", kSink, image}, {}, 0, image + ": 播放完毕（0.25秒）\n", ""},
        {{"listen", "--device", "nowhere", image}, {}, 4, "", QStringLiteral("试听失败：找不到声音输出设备：nowhere\n")},
        {{"listen", appDir + "missing.bin", image}, {}, 5, "",
         "获取文件信息失败：" + appDir + "missing.bin\n" + image + ": 播放完毕（0.25秒）\n"},
        {{"listen", image}, noServer, 4, "", QStringLiteral("试听失败：没有可用的声音输出设备\n")},
        {{"listen", "--list-devices"}, noServer, 4, "", QStringLiteral("没有可用的声音输出设备\n")},
    };
    for (const auto& c : cases) {
        QProcess ctl;
        if (!c.server.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("PULSE_SERVER", c.server);
            ctl.setProcessEnvironment(environment);
        }
        ctl.start(ORVELCTL, c.arguments);
        ASSERT_TRUE(ctl.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(ctl.readAllStandardError());
        EXPECT_EQ(ctl.exitCode(), c.status) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(QString::fromLocal8Bit(ctl.readAllStandardOutput()), c.out) << c.arguments.join(' ').toStdString();
        // Without a server Qt's sound layer says why on standard error before our message.
        if (c.server.isEmpty()) {
            EXPECT_EQ(err, c.err);
        } else {
            EXPECT_TRUE(err.endsWith(c.err)) << err.toStdString();
        }
    }
}

TEST_F(SoundPlayerTest, CtrlCStopsListening) {
    ScriptedUi ui;
    ASSERT_TRUE(WriteFile(appDir + "long.wav", Wav(TonePcm(4 * kRate, 440, 8000))));
    ASSERT_EQ(ConvertWavIntoFolder(appDir + "long.wav", appDir, ui).outcome, CommandOutcome::kSuccess);
    QProcess ctl;
    ctl.start(ORVELCTL, {"listen", appDir + "long.bin", appDir + "long.bin"});
    WaitFor([] { return false; }, 1000);
    ::kill(static_cast<pid_t>(ctl.processId()), SIGINT);
    ASSERT_TRUE(ctl.waitForFinished(30000));
    EXPECT_EQ(ctl.exitCode(), 130);
    // Only the first image began, and it did not end.
    EXPECT_EQ(QString::fromLocal8Bit(ctl.readAllStandardError()),
              "已中断：" + appDir + "long.bin未播放完\n");
}

// A server that goes away in the middle of a prompt (restarted, say) ends it with a message
// instead of a wait without end.
TEST_F(SoundPlayerTest, ListeningEndsWhenTheServerGoesAway) {
    ScriptedUi ui;
    ASSERT_TRUE(WriteFile(appDir + "long.wav", Wav(TonePcm(4 * kRate, 440, 8000))));
    ASSERT_EQ(ConvertWavIntoFolder(appDir + "long.wav", appDir, ui).outcome, CommandOutcome::kSuccess);
    const QString server = appDir + "server";
    ASSERT_EQ(QProcess::execute(ORVEL_SOUND_SERVER, {"start", server}), 0);
    QProcess ctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", "unix:" + server + "/native");
    ctl.setProcessEnvironment(environment);
    ctl.start(ORVELCTL, {"listen", appDir + "long.bin"});
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(ctl.state(), QProcess::Running);
    ASSERT_EQ(QProcess::execute(ORVEL_SOUND_SERVER, {"stop", server}), 0);
    ASSERT_TRUE(ctl.waitForFinished(20000));
    EXPECT_EQ(ctl.exitCode(), 4);
    EXPECT_TRUE(QString::fromLocal8Bit(ctl.readAllStandardError()).endsWith(QStringLiteral("试听中断：声音输出设备出错或没有响应\n")));
}

}  // namespace
