/*
 * Records a take from a sound input into samples_ and reports its level as it grows. Start opens
 * the source, whose readyRead signal drives Take, and Take hands the bytes to Append. A full take,
 * a source error and a new Start all end in Stop, which collects the last samples before it
 * announces the end.
 */
#include "SoundRecorder.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Adpcm.h"
#include "AudioImage.h"
#include "SoundPlayer.h"

namespace {

constexpr int kRate = 16000;
// A take longer than the largest image would be cut by the conversion anyway.
constexpr size_t kMostSamples = static_cast<size_t>(kMaxImageData) * kAdpcmSamplesPerByte;

QAudioFormat TakeFormat() {
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString InputName(const QAudioDevice& device) {
    return device.description().isEmpty() ? QString::fromUtf8(device.id()) : device.description();
}

}  // namespace

QList<QAudioDevice> SoundInputs() {
    MarkSoundOutputUsed();
    QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    std::stable_partition(inputs.begin(), inputs.end(), [](const QAudioDevice& device) { return device.isDefault(); });
    return inputs;
}

SoundRecorder::SoundRecorder(QObject* parent) : QObject(parent) {}

SoundRecorder::~SoundRecorder() {
    // Unlike Stop, this neither collects the remaining samples nor emits Stopped.
    if (source_) source_->stop();
}

Text SoundRecorder::Start(const QAudioDevice& input) {
    // Ends a running take first, so that its Stopped goes out while samples_ still holds that
    // take.
    Stop();
    MarkSoundOutputUsed();
    samples_.clear();
    failed_ = false;
    failureMessage_ = Text();
    levelDb_ = -std::numeric_limits<double>::infinity();
    const QAudioDevice device = input.isNull() ? QMediaDevices::defaultAudioInput() : input;
    if (device.isNull()) return SoundInputText::kNoInput;
    if (!device.isFormatSupported(TakeFormat())) return Text(SoundInputText::kFormatRefused).Arg(InputName(device));
    // Kept local until it has opened: after a failure source_ stays null and Stop has nothing to
    // do.
    auto source = std::make_unique<QAudioSource>(device, TakeFormat());
    QIODevice* io = source->start();
    if (!io || source->error() != QAudio::NoError) return Text(SoundInputText::kOpenFailed).Arg(InputName(device));
    source_ = std::move(source);
    io_ = io;
    most_ = kMostSamples;
    connect(io_, &QIODevice::readyRead, this, &SoundRecorder::Take);
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
        if (!source_ || source_->error() == QAudio::NoError) return;
        // Set before Stop, so that whoever hears Stopped can already see the failure.
        failed_ = true;
        failureMessage_ = SoundInputText::kBroken;
        Stop();
    });
    return Text();
}

void SoundRecorder::Take() {
    // Stop has already taken io_ away; a late signal has nothing to read.
    if (!io_) return;
    Append(io_->readAll());
    if (samples_.size() >= most_) Stop();
}

void SoundRecorder::Append(const QByteArray& bytes) {
    // Whole samples only, and no more than there is room for: 32 bytes are 16 samples, but with
    // room for 10 only 10 are added. This also keeps the unsigned subtraction from wrapping.
    const size_t count = std::min(static_cast<size_t>(bytes.size()) / sizeof(int16_t), most_ - samples_.size());
    const size_t from = samples_.size();
    samples_.resize(from + count);
    std::memcpy(samples_.data() + from, bytes.constData(), count * sizeof(int16_t));
    int peak = 0;
    for (size_t i = from; i < samples_.size(); ++i) peak = std::max(peak, std::abs(int(samples_[i])));
    // Decibels below full scale for this piece alone: a peak of 16384 gives about -6, 32768 gives
    // 0. Silence is set apart because zero has no logarithm.
    levelDb_ = peak == 0 ? -std::numeric_limits<double>::infinity() : 20 * std::log10(peak / 32768.0);
    Q_EMIT Level(levelDb_);
}

void SoundRecorder::Stop() {
    if (!source_) return;
    QIODevice* io = std::exchange(io_, nullptr);
    Append(io->readAll());  // what the input still held
    source_->stop();
    // The source goes once its signals have been delivered.
    source_.release()->deleteLater();
    Q_EMIT Stopped();
}
