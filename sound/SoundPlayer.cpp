#include "SoundPlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "AudioImage.h"

namespace {

std::atomic<bool> soundOutputUsed{false};

// Every way into Qt's sound layer passes here first.
void MarkSoundOutputUsed() {
    soundOutputUsed.store(true);
}

// A short output buffer: Stop is heard at once and the cursor stays close to the sound.
constexpr int kBufferMs = 200;
constexpr int kEndPollMs = 20;
// The output gets this much silence after the sound, so that it never runs dry at the sound's
// end: Qt 6.4's PulseAudio output drains a stream that ran dry with a call back into its sink,
// which may come after the sink is gone. The sound is over once the output's clock is this far
// into the silence.
constexpr int kSilenceAfterMs = 1000;
constexpr int kEndMarginMs = 100;
// An output whose clock stands still this long has failed (a server that stopped answering).
constexpr int kStallMs = 5000;

constexpr qint64 SamplesFor(int ms) {
    return static_cast<qint64>(ms) * kSampleRate / 1000;
}

// The samples, then kSilenceAfterMs of silence.
class SoundSource : public QIODevice {
public:
    explicit SoundSource(SoundPlayer::Samples samples) : samples_(std::move(samples)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override {
        return static_cast<qint64>((samples_->size() + SamplesFor(kSilenceAfterMs)) * sizeof(int16_t));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 at = pos();
        const qint64 count = std::min(maxSize, size() - at);
        const qint64 sound = static_cast<qint64>(samples_->size() * sizeof(int16_t));
        const qint64 fromSound = std::clamp<qint64>(sound - at, 0, count);
        memcpy(data, reinterpret_cast<const char*>(samples_->data()) + at, static_cast<size_t>(fromSound));
        memset(data + fromSound, 0, static_cast<size_t>(count - fromSound));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const SoundPlayer::Samples samples_;
};

QAudioFormat ModuleFormat() {
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString DeviceName(const QAudioDevice& device) {
    return device.description().isEmpty() ? QString::fromUtf8(device.id()) : device.description();
}

}  // namespace

bool SoundOutputUsed() {
    return soundOutputUsed.load();
}

QList<QAudioDevice> SoundOutputs() {
    MarkSoundOutputUsed();
    QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    std::stable_partition(outputs.begin(), outputs.end(),
                          [](const QAudioDevice& device) { return device.isDefault(); });
    return outputs;
}

QAudioDevice FindSoundOutput(const QString& name) {
    MarkSoundOutputUsed();
    if (name.isEmpty()) return QMediaDevices::defaultAudioOutput();
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        if (QString::fromUtf8(device.id()) == name || device.description() == name) return device;
    return QAudioDevice();
}

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    end_.setInterval(kEndPollMs);
    connect(&end_, &QTimer::timeout, this, &SoundPlayer::CheckEnd);
    watchdog_.setInterval(kStallMs);
    connect(&watchdog_, &QTimer::timeout, this, &SoundPlayer::CheckProgress);
}

SoundPlayer::~SoundPlayer() {
    blockSignals(true);  // nobody hears of a sound ending with its player
    Stop();
}

PlayResult SoundPlayer::Play(Samples samples, const QAudioDevice& output) {
    Stop();
    MarkSoundOutputUsed();
    const QAudioDevice device = output.isNull() ? QMediaDevices::defaultAudioOutput() : output;
    if (device.isNull()) return {PlayOutcome::kNoOutput, SoundText::kNoOutput};
    if (!device.isFormatSupported(ModuleFormat()))
        return {PlayOutcome::kFormatRefused, SoundText::kFormatRefused + DeviceName(device)};
    samples_ = std::move(samples);
    source_ = std::make_unique<SoundSource>(samples_);
    const PlayResult started = StartSink(device);
    if (!started.Playing()) {
        source_.reset();
        samples_.reset();
        return started;
    }
    failed_ = false;
    failureMessage_.clear();
    lastPlayed_ = -1;
    end_.start();
    watchdog_.start();
    return started;
}

PlayResult SoundPlayer::StartSink(const QAudioDevice& device) {
    const QAudioFormat format = ModuleFormat();
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    // The output stopping by itself (its server gone), or running dry before its clock says
    // the sound is over, ends the sound. Queued, since the sink is still inside its own signal;
    // with the sink as the context, what a stopped sink left queued goes with it.
    QAudioSink* sink = sink_.get();
    connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State state) {
        if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) Fail();
        if (state == QAudio::IdleState && source_ && source_->atEnd()) Stop();
    }, Qt::QueuedConnection);
    sink_->start(source_.get());
    const QAudio::Error error = sink_->error();
    if (error == QAudio::NoError && sink_->state() != QAudio::StoppedState) return PlayResult();
    sink_.reset();
    if (error == QAudio::OpenError)
        return {PlayOutcome::kFormatRefused, SoundText::kFormatRefused + DeviceName(device)};
    if (error == QAudio::FatalError) return {PlayOutcome::kNoOutput, SoundText::kNoOutput};
    return {PlayOutcome::kOpenFailed, SoundText::kOpenFailed + DeviceName(device)};
}

void SoundPlayer::CheckEnd() {
    if (OutputSamples() >= TotalSamples() + SamplesFor(kEndMarginMs)) Stop();
}

void SoundPlayer::CheckProgress() {
    const qint64 played = OutputSamples();
    if (played == lastPlayed_) Fail();
    lastPlayed_ = played;
}

void SoundPlayer::Fail() {
    failed_ = true;
    failureMessage_ = SoundText::kBroken;
    Stop();
}

qint64 SoundPlayer::OutputSamples() const {
    return sink_ ? sink_->processedUSecs() * kSampleRate / 1000000 : 0;
}

qint64 SoundPlayer::PlayedSamples() const {
    return std::min(TotalSamples(), OutputSamples());
}

void SoundPlayer::Stop() {
    end_.stop();
    watchdog_.stop();
    if (!sink_) return;
    std::unique_ptr<QAudioSink> sink = std::move(sink_);
    sink->disconnect();
    sink->stop();
    // Kept until the sink is gone: it may serve pending events as it goes.
    const Samples samples = std::move(samples_);
    const std::unique_ptr<QIODevice> source = std::move(source_);
    Q_EMIT Finished();
    sink.reset();
}
