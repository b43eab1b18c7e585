/*
 * Turns ADPCM audio images into 16-bit PCM, either straight into a WAV file or into memory, for
 * one image or several in a row. Both image readers first open and check the file, which leaves it
 * at its ADPCM bytes, then decode from a freshly reset state. The direct route works block by
 * block, so its buffers stay the same size however long the image is; the in-memory route reads
 * and decodes all the data at once. WAV output goes through a QSaveFile and takes its place only
 * at the final commit.
 */
#include "ImageDecode.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <vector>

#include "Adpcm.h"
#include "AudioImage.h"
#include "Files.h"

namespace {

// A full block gives 131072 samples, or 262144 PCM bytes.
constexpr int kDecodeBlockBytes = 1 << 16;  // ADPCM bytes decoded at a time
constexpr int kWavHeaderSize = 44;

QByteArray WavHeader(qint64 pcmBytes) {
    QByteArray header(kWavHeaderSize, '\0');
    char* h = header.data();
    auto put32 = [h](int at, quint32 value) { qToLittleEndian<quint32>(value, h + at); };
    auto put16 = [h](int at, quint16 value) { qToLittleEndian<quint16>(value, h + at); };
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
    put32(4, static_cast<quint32>(36 + pcmBytes));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, kSampleRate);
    put32(28, kSampleRate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(h + 36, "data", 4);
    put32(40, static_cast<quint32>(pcmBytes));
    return header;
}

CommandResult NotAnImage(const AudioImageCheck& check, const QString& imagePath) {
    return {CommandOutcome::kFileFailure, ImageCheckMessage(check, imagePath)};
}

// Opens and checks the image, leaving it at its ADPCM bytes: goes on, or fails with the check's
// message naming the image.
CommandResult OpenImage(QFile& image, const QString& imagePath, AudioImageCheck& check) {
    // A pipe would wait for a writer for ever, a device might never end: regular files only.
    if (OpenRegularFile(image, QIODevice::ReadOnly)) check = CheckAudioImage(image);
    // When the file does not open, check still holds what the caller passed in, and that decides
    // the result.
    return check.result == ImageCheck::Valid ? CommandResult{} : NotAnImage(check, imagePath);
}

// The image's data ends before its header says: the file changed since its check.
CommandResult CutShort(const QString& imagePath) {
    return NotAnImage({ImageCheck::Invalid, 0, 0, {}}, imagePath);
}

}  // namespace

CommandResult DecodeImageToWav(const QString& imagePath, const QString& wavPath) {
    auto failed = [](const Text& text) { return CommandResult{CommandOutcome::kFileFailure, text}; };
    QFile image(imagePath);
    AudioImageCheck check;
    const CommandResult opened = OpenImage(image, imagePath, check);
    if (!opened.GoesOn()) return opened;
    const uint32_t dataLength = check.header.DataLength;  // the ADPCM bytes follow the header

    const Text writeFailed = ImageDecodeText::WriteFailed(wavPath);
    QSaveFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly)) return failed(writeFailed);
    // Each byte holds two codes and each code becomes a 2-byte sample, so 1000 ADPCM bytes make
    // 4000 PCM bytes.
    const qint64 pcmBytes = static_cast<qint64>(dataLength) * 4;
    if (wav.write(WavHeader(pcmBytes)) != kWavHeaderSize) return failed(writeFailed);
    // One state runs through all the blocks: ADPCM decodes each sample from the ones before it, so
    // a reset between blocks would distort the sound.
    AdpcmState state;
    AdpcmReset(state);
    std::vector<int16_t> samples(2 * kDecodeBlockBytes);
    QByteArray little(4 * kDecodeBlockBytes, '\0');
    for (qint64 left = dataLength; left > 0;) {
        const int bytes = static_cast<int>(qMin<qint64>(left, kDecodeBlockBytes));
        const QByteArray adpcm = image.read(bytes);
        // Returning before the commit drops the QSaveFile's temporary file, so an older recording
        // at wavPath survives.
        if (adpcm.size() != bytes) return CutShort(imagePath);
        AdpcmDecodeBytes(state, reinterpret_cast<const uint8_t*>(adpcm.constData()), bytes,
                         samples.data());
        // WAV samples are little-endian whatever the byte order of the machine.
        qToLittleEndian<qint16>(samples.data(), 2 * bytes, little.data());
        if (wav.write(little.constData(), 4LL * bytes) != 4LL * bytes) return failed(writeFailed);
        left -= bytes;
    }
    if (!FlushAndCommit(wav)) return failed(writeFailed);
    return {CommandOutcome::kSuccess, ImageDecodeText::kSuccess};
}

CommandResult DecodeImage(const QString& imagePath, DecodedImage& decoded) {
    QFile image(imagePath);
    AudioImageCheck check;
    const CommandResult opened = OpenImage(image, imagePath, check);
    if (!opened.GoesOn()) return opened;
    const QByteArray adpcm = image.read(check.header.DataLength);
    if (adpcm.size() != static_cast<qsizetype>(check.header.DataLength)) return CutShort(imagePath);
    // Filled only once all the data has been read, so a failed call leaves decoded as it was.
    decoded.header = check.header;
    decoded.pages = check.pages;
    decoded.samples.resize(2 * static_cast<size_t>(adpcm.size()));
    AdpcmState state;
    AdpcmReset(state);
    AdpcmDecodeBytes(state, reinterpret_cast<const uint8_t*>(adpcm.constData()),
                     static_cast<size_t>(adpcm.size()), decoded.samples.data());
    return {CommandOutcome::kSuccess, QString()};
}

void AppendToSentence(DecodedSentence& sentence, const DecodedImage& image, size_t gapSamples) {
    // Tests starts rather than samples, so an image without samples still counts as the first.
    // With a gap of 10, images of 100 and 50 samples start at 0 and 110, and the sentence ends at
    // 160.
    if (!sentence.starts.empty()) sentence.samples.insert(sentence.samples.end(), gapSamples, 0);
    sentence.starts.push_back(sentence.samples.size());
    sentence.samples.insert(sentence.samples.end(), image.samples.begin(), image.samples.end());
    sentence.pages += image.pages;
}

CommandResult DecodeSentence(const QStringList& imagePaths, size_t gapSamples, DecodedSentence& sentence) {
    // Drops any earlier result. After a failure the sentence keeps the images decoded before the
    // failing one; an empty list succeeds with an empty sentence.
    sentence = DecodedSentence{};
    for (const QString& path : imagePaths) {
        DecodedImage decoded;
        const CommandResult loaded = DecodeImage(path, decoded);
        if (loaded.outcome != CommandOutcome::kSuccess) return loaded;
        AppendToSentence(sentence, decoded, gapSamples);
    }
    return {CommandOutcome::kSuccess, QString()};
}

CommandResult WriteSamplesToWav(const std::vector<int16_t>& samples, const QString& wavPath) {
    const CommandResult failed{CommandOutcome::kFileFailure, ImageDecodeText::WriteFailed(wavPath)};
    QSaveFile wav(wavPath);
    if (!wav.open(QIODevice::WriteOnly)) return failed;
    const qint64 pcmBytes = static_cast<qint64>(samples.size()) * 2;
    QByteArray little(static_cast<int>(pcmBytes), '\0');
    qToLittleEndian<qint16>(samples.data(), static_cast<qsizetype>(samples.size()), little.data());
    // The order matters: header, samples, commit, each tried only when the one before it
    // succeeded.
    if (wav.write(WavHeader(pcmBytes)) != kWavHeaderSize || wav.write(little) != little.size() ||
        !FlushAndCommit(wav))
        return failed;
    return {CommandOutcome::kSuccess, ImageDecodeText::kSuccess};
}
