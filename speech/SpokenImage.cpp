/*
 * Turns a text into an image by way of a temporary WAV file: Speak gives the samples,
 * WriteSpeechWav stores them, and ConvertRecordingInto treats the file as any recording. The
 * report is filled along the way, so after a failure it still tells how far things came.
 */
#include "SpokenImage.h"

#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Lowest byte first, as WAV wants it: 0x1234 in 2 bytes becomes 34 12.
void PutLe(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The speech as a 16-bit mono WAV, the form every recording enters the conversion in.
bool WriteSpeechWav(const QString& path, const SpeechResult& speech) {
    const quint32 dataBytes = static_cast<quint32>(speech.samples.size() * sizeof(int16_t));
    QByteArray bytes;
    bytes.reserve(44 + static_cast<qsizetype>(dataBytes));
    bytes.append("RIFF");
    // The RIFF size leaves out its own field and the tag before it: of the 44 header bytes, 36
    // count.
    PutLe(bytes, 36 + dataBytes, 4);
    bytes.append("WAVEfmt ");
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);  // PCM
    PutLe(bytes, 1, 2);  // mono
    PutLe(bytes, static_cast<quint32>(speech.rate), 4);
    // Bytes per second, at 2 bytes a sample: a rate of 22050 gives 44100.
    PutLe(bytes, static_cast<quint32>(speech.rate) * 2, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    bytes.append("data");
    PutLe(bytes, dataBytes, 4);
    // Through quint16, so that a negative sample keeps its two bytes: -1 is written as FF FF.
    for (const int16_t sample : speech.samples) PutLe(bytes, static_cast<quint16>(sample), 2);
    QSaveFile file(path);
    // QSaveFile puts the file at `path` only on commit, so a short write leaves no partial WAV
    // there.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

CommandResult SpeakIntoImage(const QString& text, const QString& voice, const QString& imageFolder,
                             const QString& name, const RecordingOptions& options, Ui& ui, SpokenReport& report) {
    report.voice = voice;
    const SpeechResult speech = Speak(text, voice);
    report.speech = speech.error;
    report.detail = speech.detail;
    if (speech.error != SpeechError::kNone) return {CommandOutcome::kFileFailure, Text()};
    // For example, 33075 samples at 22050 per second are 1.5 seconds.
    report.spokenSeconds = static_cast<double>(speech.samples.size()) / speech.rate;
    // The recording is named as the image, whose header takes the name from it.
    QTemporaryDir spoken;
    // The folder and the WAV are deleted when `spoken` goes out of scope, which is after the
    // conversion has returned.
    const QString wav = spoken.filePath(name + QStringLiteral(".wav"));
    if (!spoken.isValid() || !WriteSpeechWav(wav, speech)) {
        report.speech = SpeechError::kFailed;
        report.detail = QStringLiteral("the speech could not be written to a temporary file");
        return {CommandOutcome::kFileFailure, Text()};
    }
    return ConvertRecordingInto(wav, imageFolder, options, ui, report.recording);
}
