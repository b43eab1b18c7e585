#include "SoundPlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>

#include "WavImport.h"

namespace {

// A short output buffer: Stop is heard at once and the cursor stays close to the sound.
constexpr int kBufferMs = 200;
constexpr int kTailPollMs = 20;
// After the last sample went out, the output plays what it holds; beyond its buffer and this
// margin the sound is taken as finished whatever the output's clock says.
constexpr int kTailMarginMs = 500;
// An output whose clock stands still this long has failed (a server that stopped answering).
constexpr int kStallMs = 5000;

QAudioFormat ModuleFormat() {
    QAudioFormat format;
    format.setSampleRate(kWavRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString DeviceName(const QAudioDevice& device) {
    return device.description().isEmpty() ? QString::fromUtf8(device.id()) : device.description();
}

}  // namespace

QList<QAudioDevice> SoundOutputs() {
    QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    std::stable_partition(outputs.begin(), outputs.end(),
                          [](const QAudioDevice& device) { return device.isDefault(); });
    return outputs;
}

QAudioDevice FindSoundOutput(const QString& name) {
    if (name.isEmpty()) return QMediaDevices::defaultAudioOutput();
    for (const QAudioDevice& device : QMediaDevices::audioOutputs())
        if (QString::fromUtf8(device.id()) == name || device.description() == name) return device;
    return QAudioDevice();
}

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {
    tail_.setInterval(kTailPollMs);
    connect(&tail_, &QTimer::timeout, this, &SoundPlayer::CheckTail);
    watchdog_.setInterval(kStallMs);
    connect(&watchdog_, &QTimer::timeout, this, &SoundPlayer::CheckProgress);
}

SoundPlayer::~SoundPlayer() {
    Stop();
}

QString SoundPlayer::Play(Samples samples, const QAudioDevice& output) {
    Stop();
    const QAudioDevice device = output.isNull() ? QMediaDevices::defaultAudioOutput() : output;
    if (device.isNull()) return SoundText::kNoOutput;
    const QAudioFormat format = ModuleFormat();
    if (!device.isFormatSupported(format)) return SoundText::kFormatRefused + DeviceName(device);

    samples_ = std::move(samples);
    buffer_.close();
    // The samples are the output's format already: the buffer reads them where they are.
    buffer_.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(samples_->data()),
                                            static_cast<qsizetype>(samples_->size() * sizeof(int16_t))));
    buffer_.open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState && buffer_.atEnd()) Idle();
    });
    sink_->start(&buffer_);
    if (sink_->error() == QAudio::NoError && sink_->state() != QAudio::StoppedState) {
        broken_.clear();
        lastPlayed_ = -1;
        watchdog_.start();
        // The output stopping by itself (its server gone) ends the sound; queued, since the
        // sink is still inside its own signal.
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError) {
                broken_ = SoundText::kBroken;
                Stop();
            }
        }, Qt::QueuedConnection);
        return QString();
    }
    const QAudio::Error error = sink_->error();
    sink_.reset();
    samples_.reset();
    if (error == QAudio::OpenError) return SoundText::kFormatRefused + DeviceName(device);
    return error == QAudio::FatalError ? SoundText::kNoOutput : SoundText::kOpenFailed + DeviceName(device);
}

void SoundPlayer::Idle() {
    if (tail_.isActive()) return;
    tailLimitMs_ = ModuleFormat().durationForBytes(sink_->bufferSize()) / 1000 + kTailMarginMs;
    tailClock_.start();
    tail_.start();
}

void SoundPlayer::CheckTail() {
    if (PlayedSamples() >= TotalSamples() || tailClock_.elapsed() >= tailLimitMs_) Stop();
}

qint64 SoundPlayer::PlayedSamples() const {
    if (!sink_) return 0;
    return std::min(TotalSamples(), sink_->processedUSecs() * kWavRate / 1000000);
}

void SoundPlayer::CheckProgress() {
    const qint64 played = PlayedSamples();
    if (played == lastPlayed_) {
        broken_ = SoundText::kBroken;
        Stop();
    }
    lastPlayed_ = played;
}

void SoundPlayer::Stop() {
    tail_.stop();
    watchdog_.stop();
    if (!sink_) return;
    std::unique_ptr<QAudioSink> sink = std::move(sink_);
    sink->disconnect(this);
    sink->stop();
    buffer_.close();
    samples_.reset();
    Q_EMIT Finished();
    sink.reset();  // last: Qt's sink may serve pending events while it goes
}
