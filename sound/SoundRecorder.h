#pragma once

#include <QAudioDevice>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Text.h"

class QAudioSource;
class QIODevice;

// Texts of the sound input; each says why nothing is recorded.
namespace SoundInputText {
inline const Text kNoInput = TextOf("Sound", "Recording failed: no sound input available").Kind("no-sound-input");
inline const Text kFormatRefused =
    TextOf("Sound", "Recording failed: the sound input does not take 16 kHz mono 16-bit sound: %1")
        .Kind("sound-input-format-refused");
inline const Text kOpenFailed =
    TextOf("Sound", "Recording failed: cannot open the sound input: %1").Kind("sound-input-open-failed");
inline const Text kBroken =
    TextOf("Sound", "Recording interrupted: the sound input failed").Kind("sound-input-broken");
}  // namespace SoundInputText

// Records the default sound input at 16 kHz mono 16-bit (the sound server converts), in the
// event loop of the thread that made it. One take at a time.
class SoundRecorder : public QObject {
    Q_OBJECT

public:
    explicit SoundRecorder(QObject* parent = nullptr);
    ~SoundRecorder() override;

    // Drops any earlier take and starts a new one; an empty text when it started, else why not.
    Text Start(const QAudioDevice& input = QAudioDevice());
    // Ends the take; emits Stopped.
    void Stop();
    bool IsRecording() const { return source_ != nullptr; }
    const std::vector<int16_t>& Samples() const { return samples_; }
    // The loudest sample of the last block that came in, in dBFS (the meter).
    double LevelDb() const { return levelDb_; }
    // Whether the take ended because the input failed, and what says so.
    bool Failed() const { return failed_; }
    const Text& FailureMessage() const { return failureMessage_; }

Q_SIGNALS:
    void Level(double dbfs);
    void Stopped();

private:
    void Take();
    void Append(const QByteArray& bytes);

    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;
    std::vector<int16_t> samples_;
    size_t most_ = 0;
    double levelDb_ = -std::numeric_limits<double>::infinity();
    bool failed_ = false;
    Text failureMessage_;
};

// The computer's sound inputs, the default first.
QList<QAudioDevice> SoundInputs();
