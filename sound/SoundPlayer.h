#pragma once

#include <QAudioDevice>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

// Texts of the sound output; each says why nothing plays.
namespace SoundText {
inline const QString kNoOutput = QStringLiteral("试听失败：没有可用的声音输出设备");
inline const QString kNoOutputs = QStringLiteral("没有可用的声音输出设备");
inline const QString kNoSuchOutput = QStringLiteral("试听失败：找不到声音输出设备：");  // + name
inline const QString kFormatRefused =
    QStringLiteral("试听失败：声音输出设备不支持16kHz单声道16位的声音：");           // + name
inline const QString kOpenFailed = QStringLiteral("试听失败：无法打开声音输出设备：");  // + name
inline const QString kBroken = QStringLiteral("试听中断：声音输出设备出错或没有响应");
}  // namespace SoundText

// Whether this process has used Qt's sound layer: such a program ends through
// ExitWithoutTeardown (ProgramExit.h).
bool SoundOutputUsed();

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
    QString message;  // what the user is shown when nothing plays

    bool Playing() const { return outcome == PlayOutcome::kPlaying; }
};

// Plays decoded image samples (16 kHz mono) on a sound output without blocking: the samples are
// pulled from the event loop while it runs. One sound at a time.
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
    bool IsPlaying() const { return sink_ != nullptr; }
    // Samples the output has played so far (an estimate from the output's clock).
    qint64 PlayedSamples() const;
    qint64 TotalSamples() const { return samples_ ? static_cast<qint64>(samples_->size()) : 0; }
    // Whether the last sound ended early because the output failed or stalled, and the
    // message that says so (empty when it did not).
    bool Failed() const { return failed_; }
    const QString& FailureMessage() const { return failureMessage_; }

Q_SIGNALS:
    void Finished();  // at the end of the sound, or when stopped

private:
    // Starts the sink on source_.
    PlayResult StartSink(const QAudioDevice& device);
    void CheckEnd();
    void CheckProgress();
    void Fail();
    qint64 OutputSamples() const;  // the output's clock, silence after the sound included

    Samples samples_;
    std::unique_ptr<QIODevice> source_;
    std::unique_ptr<QAudioSink> sink_;
    QTimer end_;       // looks for the end of the sound on the output's clock
    QTimer watchdog_;  // a sound that stops moving is ended rather than waited for
    qint64 lastPlayed_ = -1;
    bool failed_ = false;
    QString failureMessage_;
};
