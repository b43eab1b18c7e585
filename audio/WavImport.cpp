#include "WavImport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "Adpcm.h"
#include "AudioImage.h"
#include "Ui.h"

namespace {

using namespace WavImportText;

constexpr int kRiffHeaderSize = 12;
constexpr int kChunkHeaderSize = 8;
constexpr int kFmtFieldsSize = 14;  // up to and including block align
constexpr int kPcmFormat = 1;

struct ChunkHeader {
    QByteArray tag;
    qint64 size = 0;
    qint64 bodyOffset = 0;
    qint64 End() const { return bodyOffset + size + (size & 1); }  // after the pad byte
};

bool ReadAt(QFile& file, qint64 offset, char* data, qint64 size) {
    return file.seek(offset) && file.read(data, size) == size;
}

bool ReadChunkHeader(QFile& file, qint64 offset, ChunkHeader& chunk) {
    char bytes[kChunkHeaderSize];
    if (!ReadAt(file, offset, bytes, kChunkHeaderSize)) return false;
    chunk.tag = QByteArray(bytes, 4);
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
QString FindPcmData(QFile& wav, PcmData& data) {
    const qint64 fileSize = wav.size();
    if (fileSize < kPageSize) return kNotWav;
    char riff[kRiffHeaderSize];
    if (!ReadAt(wav, 0, riff, kRiffHeaderSize) || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return kNotWav;

    ChunkHeader chunk;
    qint64 offset = kRiffHeaderSize;
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk) || !EndsInside(chunk, fileSize)) return kNotWav;
        if (chunk.tag == "fmt ") break;
        offset = chunk.End();
    }
    // Fields outside a short chunk belong to something else.
    if (chunk.size < kFmtFieldsSize) return kNotWav;
    char fmt[kFmtFieldsSize];
    if (!ReadAt(wav, chunk.bodyOffset, fmt, kFmtFieldsSize)) return kNotWav;
    if (qFromLittleEndian<quint16>(fmt) != kPcmFormat) return kNotPcm;
    if (qFromLittleEndian<quint16>(fmt + 2) != 1) return kNotMono;
    if (qFromLittleEndian<quint32>(fmt + 4) != kWavRate) return kBadRate;
    if (qFromLittleEndian<quint16>(fmt + 12) != 2) return kNot16Bit;

    offset = chunk.End();
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk)) return kNotWav;
        if (chunk.tag == "data") break;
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

// The ADPCM bytes and the fill, one progress step per 65,536 PCM bytes.
EncodeResult EncodePcm(QFile& wav, const PcmData& data, QSaveFile& image, Ui& ui) {
    std::vector<char> pcm(kProgressBytes);
    std::vector<char> adpcm(kProgressBytes / 4);
    AdpcmState state;
    AdpcmReset(state);
    if (!wav.seek(data.offset)) return EncodeResult::ReadFailed;
    int position = 0;
    for (qint64 done = 0; done < data.length;) {
        const qint64 size = qMin<qint64>(kProgressBytes, data.length - done);
        if (wav.read(pcm.data(), size) != size) return EncodeResult::ReadFailed;
        AdpcmEncodePairs(state, reinterpret_cast<const uint8_t*>(pcm.data()),
                         static_cast<size_t>(size / 4), reinterpret_cast<uint8_t*>(adpcm.data()));
        if (image.write(adpcm.data(), size / 4) != size / 4) return EncodeResult::WriteFailed;
        done += size;
        if (done % kProgressBytes == 0) ui.ShowProgress(++position);
    }
    const qint64 written = kImageHeaderSize + data.length / 4;
    const QByteArray fill((kPageSize - written % kPageSize) % kPageSize, '\0');
    if (image.write(fill) != fill.size()) return EncodeResult::WriteFailed;
    return EncodeResult::Done;
}

}  // namespace

QString ImageNameFor(const QString& wavPath) {
    const QString fileName = QFileInfo(wavPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return base + QStringLiteral(".bin");
}

QString ConvertWavFile(const QString& wavPath, const QString& appDir, Ui& ui) {
    QFile wav(wavPath);
    // Unbuffered: the PCM is read in large blocks of our own.
    if (!wav.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return kOpenFailed;
    PcmData data;
    const QString refusal = FindPcmData(wav, data);
    if (!refusal.isEmpty()) return refusal;

    const QString imageName = ImageNameFor(wavPath);
    const QString imagePath = appDir + QStringLiteral("bin/") + imageName;
    if (QFileInfo::exists(imagePath) && !ui.AskOkCancel(imagePath + kReplaceQuestion))
        return QString();

    // Written under a temporary name and renamed at the end, so a failure leaves any old
    // image as it was and never a partial one.
    QSaveFile image(imagePath);
    if (!image.open(QIODevice::WriteOnly)) return kCreateFailed;
    const auto dataLength = static_cast<uint32_t>(data.length / 4);
    const QByteArray header = AudioImageHeader::ForImage(imageName, dataLength).Write();
    if (image.write(header) != header.size()) return kWriteFailed;

    const int steps = static_cast<int>(data.length / kProgressBytes) + 1;
    ui.BeginLongOperation(steps);
    const EncodeResult result = EncodePcm(wav, data, image, ui);
    wav.close();
    if (result == EncodeResult::Done && image.commit()) {
        ui.ShowProgress(steps);
        ui.EndLongOperation();
        return kSuccess;
    }
    image.cancelWriting();
    ui.EndLongOperation();
    return result == EncodeResult::ReadFailed ? kReadFailed : kWriteFailed;
}

void ImportWavCommand(Ui& ui, const QString& appDir, const QString& caption) {
    const QString path = ui.ChooseOpenFile({caption, appDir + QStringLiteral("wave"),
                                            QStringLiteral("Wave Files(*.wav)|*.wav"), QString()});
    if (path.isEmpty()) return;
    const QString result = ConvertWavFile(path, appDir, ui);
    if (!result.isEmpty()) ui.ShowMessage(result);
}
