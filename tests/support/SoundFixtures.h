#pragma once

// Recordings of a known shape for the waveform and listening tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "ScriptedUi.h"
#include "WavImport.h"

namespace fixtures {

// Serves the event loop until `done` or `ms` have passed; false on time out.
template <typename Done>
bool WaitFor(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// 1.5 s at 16 kHz: silence, a 1 kHz tone burst at half scale, silence, a 250 Hz tone driven
// far past full scale (a clipped stretch), silence.
namespace shape {
constexpr int kBurstStart = 4000;
constexpr int kBurstEnd = 12000;
constexpr int kClipStart = 16000;
constexpr int kClipEnd = 20000;
constexpr int kSamples = 24000;
constexpr int kBurstAmplitude = 16384;
}  // namespace shape

inline QByteArray TonePcm(int samples, double hertz, double amplitude) {
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const double v = amplitude * std::sin(2 * M_PI * hertz * i / 16000.0);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(std::clamp(v, -32768.0, 32767.0))),
                                pcm.data() + 2 * i);
    }
    return pcm;
}

inline QByteArray ShapePcm() {
    using namespace shape;
    const auto silence = [](int samples) { return QByteArray(samples * 2, '\0'); };
    return silence(kBurstStart) + TonePcm(kBurstEnd - kBurstStart, 1000, kBurstAmplitude) +
           silence(kClipStart - kBurstEnd) + TonePcm(kClipEnd - kClipStart, 250, 4 * 32768.0) +
           silence(kSamples - kClipEnd);
}

// The samples the module plays for a recording, through the real import and decoder; the image
// is appDir + "prompt.bin".
inline std::vector<int16_t> PlayedSamples(const QString& appDir, const QByteArray& pcm) {
    ScriptedUi ui;
    QFile::remove(appDir + "prompt.bin");
    EXPECT_TRUE(WriteFile(appDir + "prompt.wav", Wav(pcm)));
    EXPECT_EQ(ConvertWavIntoFolder(appDir + "prompt.wav", appDir, ui).outcome, CommandOutcome::kSuccess);
    DecodedImage decoded;
    EXPECT_EQ(DecodeImage(appDir + "prompt.bin", decoded).outcome, CommandOutcome::kSuccess);
    return std::move(decoded.samples);
}

inline QString Pactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start("pactl", arguments);
    pactl.waitForFinished(10000);
    return QString::fromLocal8Bit(pactl.readAllStandardOutput()).trimmed();
}

// The private server's null sink heard as the default sound input, as a microphone beside the
// loudspeaker: a remapped source of its monitor (Qt lists no monitors as inputs). Gone with it.
class VirtualMicrophone {
public:
    explicit VirtualMicrophone(const QString& folder) {
        module_ = Pactl({"load-module", "module-remap-source", "source_name=orvel_mic", "master=orvel_test.monitor"});
        Pactl({"set-default-source", "orvel_mic"});
        // An idle null sink's monitor delivers nothing: a silent stream keeps it running, as a
        // microphone delivers its room's quiet.
        keepAlive_.start("pacat", {"--raw", "--format=s16le", "--rate=16000", "--channels=1", "--latency-msec=10",
                                   "--device=orvel_test", "/dev/zero"});
        ready_ = !module_.isEmpty() &&
                 WaitFor([] { return !Pactl({"list", "short", "sink-inputs"}).isEmpty(); }, 10000) &&
                 // A fresh remapped source delivers only once something has been played into the sink.
                 WriteFile(folder + "blip.wav", Wav(TonePcm(800, 440, 100))) &&
                 QProcess::execute("paplay", {folder + "blip.wav"}) == 0;
    }
    ~VirtualMicrophone() {
        keepAlive_.terminate();
        keepAlive_.waitForFinished(5000);
        if (!module_.isEmpty()) Pactl({"unload-module", module_});
    }
    bool Ready() const { return ready_; }

    // Waits until a program records from it (the remapped source reads the monitor itself: one
    // stream besides the program's).
    static bool WaitForListener() {
        return WaitFor([] { return Pactl({"list", "short", "source-outputs"}).split('\n').size() >= 2; }, 10000);
    }
    // Plays a recording into the sink, to its end.
    static bool Play(const QString& wav) { return QProcess::execute("paplay", {wav}) == 0; }

private:
    QString module_;
    QProcess keepAlive_;
    bool ready_ = false;
};

// A spoken prompt of `samples` at a tenth of the speech signal's level (about -20 dB).
inline QByteArray QuietSpeechPcm(int samples) {
    QByteArray pcm = SpeechPcm(samples);
    for (int i = 0; i < samples; ++i) {
        const auto s = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        qToLittleEndian<qint16>(static_cast<qint16>(s / 10), pcm.data() + 2 * i);
    }
    return pcm;
}

}  // namespace fixtures
