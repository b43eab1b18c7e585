#include "WavImport.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <future>
#include <vector>

#include "Adpcm.h"
#include "AudioImage.h"
#include "Files.h"
#include "ImageName.h"
#include "ImageWriter.h"
#include "Ui.h"

namespace {

using namespace WavImportText;

constexpr int kRiffHeaderSize = 12;
constexpr int kChunkHeaderSize = 8;
constexpr int kFmtFieldsSize = 14;  // up to and including block align
constexpr int kPcmFormat = 1;

struct ChunkHeader {
    char tag[4] = {};
    qint64 size = 0;
    qint64 bodyOffset = 0;
    bool Is(const char* name) const { return memcmp(tag, name, sizeof tag) == 0; }
    qint64 End() const { return bodyOffset + size + (size & 1); }  // after the pad byte
};

// Reads the header part of the file through one buffer: a file of millions of tiny chunks
// (a header followed by zeros reads as empty chunks) then costs one pass, not a seek and a
// read per chunk.
class HeaderReader {
public:
    explicit HeaderReader(QFile& file) : file_(file) {}

    bool ReadAt(qint64 offset, char* data, qint64 size) {
        if (offset < start_ || offset + size > start_ + static_cast<qint64>(buffer_.size())) {
            buffer_.resize(kBufferSize);
            const qint64 got = file_.seek(offset) ? file_.read(buffer_.data(), kBufferSize) : -1;
            buffer_.resize(static_cast<size_t>(qMax<qint64>(got, 0)));
            start_ = offset;
            if (got < size) return false;
        }
        memcpy(data, buffer_.data() + (offset - start_), static_cast<size_t>(size));
        return true;
    }

private:
    static constexpr qint64 kBufferSize = 65536;
    QFile& file_;
    std::vector<char> buffer_;
    qint64 start_ = 0;
};

bool ReadChunkHeader(HeaderReader& file, qint64 offset, ChunkHeader& chunk) {
    char bytes[kChunkHeaderSize];
    if (!file.ReadAt(offset, bytes, kChunkHeaderSize)) return false;
    memcpy(chunk.tag, bytes, sizeof chunk.tag);
    chunk.size = qFromLittleEndian<quint32>(bytes + 4);
    chunk.bodyOffset = offset + kChunkHeaderSize;
    return true;
}

// A chunk met before "data" must end at least 8 bytes before the end of the file.
bool EndsInside(const ChunkHeader& chunk, qint64 fileSize) {
    return chunk.size <= fileSize - chunk.bodyOffset - kChunkHeaderSize;
}

struct PcmData {
    qint64 offset = 0;
    qint64 length = 0;  // whole sample pairs that are really in the file
};

// Checks the recording and finds its samples: the refusal text, or nothing with `data` set.
QString FindPcmData(QFile& file, PcmData& data) {
    const qint64 fileSize = file.size();
    HeaderReader wav(file);
    if (fileSize < kPageSize) return kNotWav;
    char riff[kRiffHeaderSize];
    if (!wav.ReadAt(0, riff, kRiffHeaderSize) || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return kNotWav;

    ChunkHeader chunk;
    qint64 offset = kRiffHeaderSize;
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk) || !EndsInside(chunk, fileSize)) return kNotWav;
        if (chunk.Is("fmt ")) break;
        offset = chunk.End();
    }
    // Fields outside a short chunk belong to something else.
    if (chunk.size < kFmtFieldsSize) return kNotWav;
    char fmt[kFmtFieldsSize];
    if (!wav.ReadAt(chunk.bodyOffset, fmt, kFmtFieldsSize)) return kNotWav;
    if (qFromLittleEndian<quint16>(fmt) != kPcmFormat) return kNotPcm;
    if (qFromLittleEndian<quint16>(fmt + 2) != 1) return kNotMono;
    if (qFromLittleEndian<quint32>(fmt + 4) != kSampleRate) return kBadRate;
    if (qFromLittleEndian<quint16>(fmt + 12) != 2) return kNot16Bit;

    offset = chunk.End();
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk)) return kNotWav;
        if (chunk.Is("data")) break;
        if (!EndsInside(chunk, fileSize)) return kNotWav;
        offset = chunk.End();
    }
    // Truncated recordings and streaming writers (size 0xFFFFFFFF) claim more than is there.
    const qint64 available = qMin(chunk.size, fileSize - chunk.bodyOffset);
    data.offset = chunk.bodyOffset;
    data.length = available & ~qint64(3);
    if (data.length < kMinPcmBytes) return kTooShort;
    if (data.length > kMaxPcmBytes) return kTooLong;
    return QString();
}

enum class EncodeResult { Done, ReadFailed, WriteFailed };

constexpr qint64 kBlockBytes = 16 * kProgressBytes;  // PCM bytes read or written in one go

// The ADPCM bytes and the fill, one progress step per 65,536 PCM bytes. Reading the next block
// and writing the last one run on other threads while this one encodes, so the import takes
// about as long as the encoder alone.
EncodeResult EncodePcm(QFile& wav, const PcmData& data, QSaveFile& image, Ui& ui) {
    if (!wav.seek(data.offset)) return EncodeResult::ReadFailed;
    std::vector<char> pcm[2] = {std::vector<char>(kBlockBytes), std::vector<char>(kBlockBytes)};
    std::vector<char> adpcm[2] = {std::vector<char>(kBlockBytes / 4),
                                  std::vector<char>(kBlockBytes / 4)};
    const qint64 blocks = (data.length + kBlockBytes - 1) / kBlockBytes;
    auto blockSize = [&](qint64 block) {
        return qMin(kBlockBytes, data.length - block * kBlockBytes);
    };
    auto read = [&](qint64 block) {
        const qint64 size = blockSize(block);
        return wav.read(pcm[block % 2].data(), size) == size;
    };
    auto write = [&](qint64 block) {
        const qint64 size = blockSize(block) / 4;
        return image.write(adpcm[block % 2].data(), size) == size;
    };

    AdpcmState state;
    AdpcmReset(state);
    std::future<bool> reading = std::async(std::launch::async, read, 0);
    std::future<bool> writing;
    int position = 0;
    qint64 done = 0;
    for (qint64 block = 0; block < blocks; ++block) {
        if (!reading.get()) {
            if (writing.valid()) writing.wait();
            return EncodeResult::ReadFailed;
        }
        if (block + 1 < blocks) reading = std::async(std::launch::async, read, block + 1);
        const auto* in = reinterpret_cast<const uint8_t*>(pcm[block % 2].data());
        auto* out = reinterpret_cast<uint8_t*>(adpcm[block % 2].data());
        for (qint64 at = 0, size = blockSize(block); at < size; at += kProgressBytes) {
            const qint64 part = qMin<qint64>(kProgressBytes, size - at);
            AdpcmEncodePairs(state, in + at, static_cast<size_t>(part / 4), out + at / 4);
            done += part;
            if (done % kProgressBytes == 0) ui.ShowProgress(++position);
        }
        if (writing.valid() && !writing.get()) {
            if (reading.valid()) reading.wait();
            return EncodeResult::WriteFailed;
        }
        writing = std::async(std::launch::async, write, block);
    }
    if (!writing.get()) return EncodeResult::WriteFailed;
    if (!WriteImageFill(image, data.length / 4)) return EncodeResult::WriteFailed;
    return EncodeResult::Done;
}

}  // namespace

CommandResult CheckWavRecording(const QString& wavPath) {
    QFile wav(wavPath);
    if (!OpenRegularFile(wav, QIODevice::ReadOnly)) return {CommandOutcome::kFileFailure, kOpenFailed};
    PcmData data;
    const QString refusal = FindPcmData(wav, data);
    if (!refusal.isEmpty()) return {CommandOutcome::kFileFailure, refusal};
    return {};
}

CommandResult ConvertWavFile(const QString& wavPath, const QString& appDir, Ui& ui) {
    return ConvertWavFileInto(wavPath, appDir + QStringLiteral("bin/"), ui);
}

CommandResult ConvertWavFileInto(const QString& wavPath, const QString& imageFolder, Ui& ui) {
    auto failed = [](const QString& text) { return CommandResult{CommandOutcome::kFileFailure, text}; };
    QFile wav(wavPath);
    // Unbuffered: the PCM is read in large blocks of our own.
    if (!OpenRegularFile(wav, QIODevice::ReadOnly | QIODevice::Unbuffered)) return failed(kOpenFailed);
    PcmData data;
    const QString refusal = FindPcmData(wav, data);
    if (!refusal.isEmpty()) return failed(refusal);

    const QString imageName = ImageNameFor(wavPath);
    const QString imagePath = imageFolder + imageName;
    if (!AskToReplace(ui, imagePath)) return {CommandOutcome::kNothing, QString()};

    // Written under a temporary name and renamed at the end, so a failure leaves any old
    // image as it was and never a partial one.
    QSaveFile image(imagePath);
    if (!image.open(QIODevice::WriteOnly)) return failed(kCreateFailed);
    if (!WriteImageHeader(image, imageName, static_cast<uint32_t>(data.length / 4))) return failed(kWriteFailed);

    const int steps = static_cast<int>(data.length / kProgressBytes) + 1;
    ui.BeginLongOperation(steps);
    const EncodeResult result = EncodePcm(wav, data, image, ui);
    wav.close();
    if (result == EncodeResult::Done && FlushAndCommit(image)) {
        ui.ShowProgress(steps);
        ui.EndLongOperation();
        return {CommandOutcome::kSuccess, kSuccess};
    }
    image.cancelWriting();
    ui.EndLongOperation();
    return failed(result == EncodeResult::ReadFailed ? kReadFailed : kWriteFailed);
}

CommandResult ImportWavCommand(Ui& ui, const QString& appDir, const QString& caption) {
    const QString path = ui.ChooseOpenFile({caption, appDir + QStringLiteral("wave"),
                                            QStringLiteral("Wave Files(*.wav)|*.wav"), QString()});
    if (path.isEmpty()) return {CommandOutcome::kNothing, QString()};
    return Show(ui, QString(), ConvertWavFile(path, appDir, ui));
}
