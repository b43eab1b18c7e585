#include "SoundPlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <utility>

#include "AudioImage.h"

namespace {

std::atomic<bool> soundOutputUsed{false};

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

// Every way into Qt's sound layer passes here first.
void MarkSoundOutputUsed() {
    soundOutputUsed.store(true);
}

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

// One sound on its way to the output: its source, the sink and the clocks that end it. Made,
// used and dropped in the player's output thread, so that the sink's feeding and its timers run
// there too.
class SoundStream : public QObject {
public:
    // `ended` is called once, in this thread, when the sound ends by itself; `failed` when the
    // output failed or stalled rather than played it to its end.
    SoundStream(SoundPlayer::Samples samples, std::function<void(bool failed)> ended)
        : samples_(static_cast<qint64>(samples->size())),
          source_(std::make_unique<SoundSource>(std::move(samples))),
          ended_(std::move(ended)) {
        tick_.setInterval(kEndPollMs);
        connect(&tick_, &QTimer::timeout, this, &SoundStream::Tick);
        watchdog_.setInterval(kStallMs);
        connect(&watchdog_, &QTimer::timeout, this, &SoundStream::CheckProgress);
    }
    ~SoundStream() override { Halt(); }

    PlayResult Start(const QAudioDevice& device) {
        const QAudioFormat format = ModuleFormat();
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
        // The output stopping by itself (its server gone), or running dry before its clock
        // says the sound is over, ends the sound. Queued, since the sink is still inside its
        // own signal; with the sink as the context, what a stopped sink left queued goes with it.
        QAudioSink* sink = sink_.get();
        connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State state) {
            if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) End(true);
            if (state == QAudio::IdleState && source_->atEnd()) End(false);
        }, Qt::QueuedConnection);
        sink_->start(source_.get());
        const QAudio::Error error = sink_->error();
        if (error == QAudio::NoError && sink_->state() != QAudio::StoppedState) {
            tick_.start();
            watchdog_.start();
            return PlayResult();
        }
        sink_.reset();
        if (error == QAudio::OpenError)
            return {PlayOutcome::kFormatRefused, Text(SoundText::kFormatRefused).Arg(DeviceName(device))};
        if (error == QAudio::FatalError) return {PlayOutcome::kNoOutput, SoundText::kNoOutput};
        return {PlayOutcome::kOpenFailed, Text(SoundText::kOpenFailed).Arg(DeviceName(device))};
    }

    // The output's clock, silence after the sound included; read from any thread.
    qint64 OutputSamples() const { return outputSamples_.load(); }

private:
    void Tick() {
        if (!sink_) return;
        const qint64 output = sink_->processedUSecs() * kSampleRate / 1000000;
        outputSamples_.store(output);
        if (output >= samples_ + SamplesFor(kEndMarginMs)) End(false);
    }

    void CheckProgress() {
        const qint64 output = OutputSamples();
        if (output == lastOutput_) End(true);
        lastOutput_ = output;
    }

    // The sink is stopped here and kept until the stream goes: End may run inside the sink's
    // own signal.
    void End(bool failed) {
        if (over_) return;
        over_ = true;
        Halt();
        ended_(failed);
    }

    void Halt() {
        tick_.stop();
        watchdog_.stop();
        if (!sink_) return;
        sink_->disconnect();
        sink_->stop();
    }

    const qint64 samples_;
    const std::unique_ptr<QIODevice> source_;
    std::function<void(bool)> ended_;
    bool over_ = false;
    std::unique_ptr<QAudioSink> sink_;
    QTimer tick_;      // publishes the output's clock and looks for the end of the sound on it
    QTimer watchdog_;  // a sound that stops moving is ended rather than waited for
    std::atomic<qint64> outputSamples_{0};
    qint64 lastOutput_ = -1;
};

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() {
    blockSignals(true);  // nobody hears of a sound ending with its player
    Stop();
    thread_.quit();
    thread_.wait();
}

void SoundPlayer::InOutputThread(const std::function<void()>& work) {
    if (!thread_.isRunning()) {
        home_ = std::make_unique<QObject>();
        home_->moveToThread(&thread_);
        thread_.start();
    }
    QMetaObject::invokeMethod(home_.get(), work, Qt::BlockingQueuedConnection);
}

PlayResult SoundPlayer::Play(Samples samples, const QAudioDevice& output) {
    Stop();
    MarkSoundOutputUsed();
    const QAudioDevice device = output.isNull() ? QMediaDevices::defaultAudioOutput() : output;
    if (device.isNull()) return {PlayOutcome::kNoOutput, SoundText::kNoOutput};
    if (!device.isFormatSupported(ModuleFormat()))
        return {PlayOutcome::kFormatRefused, Text(SoundText::kFormatRefused).Arg(DeviceName(device))};
    const quint64 sound = ++sound_;
    const auto ended = [this, sound](bool failed) {
        QMetaObject::invokeMethod(this, [this, sound, failed] { Ended(sound, failed); }, Qt::QueuedConnection);
    };
    PlayResult started;
    InOutputThread([&] {
        auto stream = std::make_unique<SoundStream>(samples, ended);
        started = stream->Start(device);
        if (started.Playing()) stream_ = std::move(stream);
    });
    if (!started.Playing()) return started;
    samples_ = std::move(samples);
    failed_ = false;
    failureMessage_ = Text();
    return started;
}

void SoundPlayer::Ended(quint64 sound, bool failed) {
    if (sound != sound_ || !stream_) return;  // a sound stopped before its end was heard of
    if (failed) {
        failed_ = true;
        failureMessage_ = SoundText::kBroken;
    }
    Stop();
}

qint64 SoundPlayer::PlayedSamples() const {
    return stream_ ? std::min(TotalSamples(), stream_->OutputSamples()) : 0;
}

void SoundPlayer::Stop() {
    if (!stream_) return;
    InOutputThread([this] { stream_.reset(); });
    samples_.reset();
    Q_EMIT Finished();
}
