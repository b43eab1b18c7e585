#pragma once

#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Text.h"

// Texts of the sound output; each says why nothing plays. Those with %1 take the output's name.
namespace SoundText {
inline const Text kNoOutput = TextOf("Sound", "Preview failed: no sound output available").Kind("no-sound-output");
inline const Text kNoOutputs = TextOf("Sound", "No sound output available").Kind("no-sound-output");
inline const Text kNoSuchOutput =
    TextOf("Sound", "Preview failed: no such sound output: %1").Kind("sound-output-not-found");
inline const Text kFormatRefused =
    TextOf("Sound", "Preview failed: the sound output does not take 16 kHz mono 16-bit sound: %1")
        .Kind("sound-format-refused");
inline const Text kOpenFailed =
    TextOf("Sound", "Preview failed: cannot open the sound output: %1").Kind("sound-output-open-failed");
inline const Text kBroken =
    TextOf("Sound", "Preview interrupted: the sound output failed or stopped responding").Kind("sound-output-broken");
}  // namespace SoundText

// Whether this process has used Qt's sound layer: such a program ends through
// ExitWithoutTeardown (ProgramExit.h).
bool SoundOutputUsed();
// Said before any use of Qt's sound layer, the sound input's too.
void MarkSoundOutputUsed();

// The computer's sound outputs, the default first.
QList<QAudioDevice> SoundOutputs();

// The output named `name` (its id or its description), the default one for an empty name; a
// null device when there is none.
QAudioDevice FindSoundOutput(const QString& name);

// How a request to play ended: the sound started, or why nothing plays.
enum class PlayOutcome {
    kPlaying,
    kNoOutput,       // no sound output at all, or no sound server
    kFormatRefused,  // the output takes no 16 kHz mono 16-bit sound
    kOpenFailed,     // the output would not open
};

struct PlayResult {
    PlayOutcome outcome = PlayOutcome::kPlaying;
    Text message;  // what the user is shown when nothing plays

    bool Playing() const { return outcome == PlayOutcome::kPlaying; }
};

class SoundStream;

// Plays decoded image samples (16 kHz mono) on a sound output without blocking. The output is
// fed from a thread of the player's own, so a window whose event loop is busy for a moment
// (a slow paint, a screen grab) does not hold the sound up. One sound at a time.
class SoundPlayer : public QObject {
    Q_OBJECT

public:
    using Samples = std::shared_ptr<const std::vector<int16_t>>;

    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Stops what plays and starts `samples` on `output` (the default one when null).
    PlayResult Play(Samples samples, const QAudioDevice& output = QAudioDevice());
    // Stops at once, dropping what the output still holds; emits Finished when it played.
    void Stop();
    bool IsPlaying() const { return stream_ != nullptr; }
    // Samples the output has played so far (an estimate from the output's clock).
    qint64 PlayedSamples() const;
    qint64 TotalSamples() const { return samples_ ? static_cast<qint64>(samples_->size()) : 0; }
    // Whether the last sound ended early because the output failed or stalled, and the
    // message that says so (empty when it did not).
    bool Failed() const { return failed_; }
    const Text& FailureMessage() const { return failureMessage_; }

Q_SIGNALS:
    void Finished();  // at the end of the sound, or when stopped

private:
    // The stream of sound number `sound` ended by itself.
    void Ended(quint64 sound, bool failed);
    // Runs `work` in the output thread and waits for it.
    void InOutputThread(const std::function<void()>& work);

    QThread thread_;
    std::unique_ptr<QObject> home_;       // the context of work in thread_
    std::unique_ptr<SoundStream> stream_;  // made, used and dropped in thread_ only
    Samples samples_;
    quint64 sound_ = 0;  // counts the sounds, so that the end of one is not taken for the next's
    bool failed_ = false;
    Text failureMessage_;
};
