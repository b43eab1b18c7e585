#include "WavImport.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <vector>

#include "Adpcm.h"
#include "AudioImage.h"
#include "Files.h"
#include "ImageName.h"
#include "ImageWriter.h"
#include "Placeholder.h"
#include "Ui.h"
#include "WorkerGroup.h"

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

WavRefusal Refused(WavRefusalKind kind, qint64 found = 0) {
    return {kind, found};
}

// Checks the recording and finds its samples: the refusal, kNone with `data` set.
WavRefusal FindPcmData(QFile& file, PcmData& data) {
    const WavRefusal notWav = Refused(WavRefusalKind::kNotWav);
    const qint64 fileSize = file.size();
    HeaderReader wav(file);
    if (fileSize < kPageSize) return notWav;
    char riff[kRiffHeaderSize];
    if (!wav.ReadAt(0, riff, kRiffHeaderSize) || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0)
        return notWav;

    ChunkHeader chunk;
    qint64 offset = kRiffHeaderSize;
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk) || !EndsInside(chunk, fileSize)) return notWav;
        if (chunk.Is("fmt ")) break;
        offset = chunk.End();
    }
    // Fields outside a short chunk belong to something else.
    if (chunk.size < kFmtFieldsSize) return notWav;
    char fmt[kFmtFieldsSize];
    if (!wav.ReadAt(chunk.bodyOffset, fmt, kFmtFieldsSize)) return notWav;
    const quint16 format = qFromLittleEndian<quint16>(fmt);
    const quint16 channels = qFromLittleEndian<quint16>(fmt + 2);
    const quint32 rate = qFromLittleEndian<quint32>(fmt + 4);
    const quint16 frameBytes = qFromLittleEndian<quint16>(fmt + 12);
    if (format != kPcmFormat) return Refused(WavRefusalKind::kNotPcm, format);
    if (channels != 1) return Refused(WavRefusalKind::kNotMono, channels);
    if (rate != kSampleRate) return Refused(WavRefusalKind::kBadRate, rate);
    if (frameBytes != 2) return Refused(WavRefusalKind::kNot16Bit, frameBytes);

    offset = chunk.End();
    for (;;) {
        if (!ReadChunkHeader(wav, offset, chunk)) return notWav;
        if (chunk.Is("data")) break;
        if (!EndsInside(chunk, fileSize)) return notWav;
        offset = chunk.End();
    }
    // Truncated recordings and streaming writers (size 0xFFFFFFFF) claim more than is there.
    const qint64 available = qMin(chunk.size, fileSize - chunk.bodyOffset);
    data.offset = chunk.bodyOffset;
    data.length = available - available % kPcmBytesPerAdpcmByte;
    if (data.length < kMinPcmBytes) return Refused(WavRefusalKind::kTooShort, data.length);
    if (data.length > kMaxPcmBytes) return Refused(WavRefusalKind::kTooLong, data.length);
    return {};
}

constexpr qint64 kBlockBytes = 16 * kProgressBytes;  // PCM bytes read or written in one go

// The ADPCM bytes and the fill, one progress step per 65,536 PCM bytes. Reading the next block
// and writing the last one run on other threads while this one encodes, so the import takes
// about as long as the encoder alone.
WavRefusalKind EncodePcm(QFile& wav, const PcmData& data, QSaveFile& image, Ui& ui) {
    if (!wav.seek(data.offset)) return WavRefusalKind::kReadFailed;
    std::vector<char> pcm[2] = {std::vector<char>(kBlockBytes), std::vector<char>(kBlockBytes)};
    std::vector<char> adpcm[2] = {std::vector<char>(kBlockBytes / kPcmBytesPerAdpcmByte),
                                  std::vector<char>(kBlockBytes / kPcmBytesPerAdpcmByte)};
    const qint64 blocks = (data.length + kBlockBytes - 1) / kBlockBytes;
    auto blockSize = [&](qint64 block) {
        return qMin(kBlockBytes, data.length - block * kBlockBytes);
    };
    auto read = [&](qint64 block) {
        const qint64 size = blockSize(block);
        return wav.read(pcm[block % 2].data(), size) == size;
    };
    auto write = [&](qint64 block) {
        const qint64 size = blockSize(block) / kPcmBytesPerAdpcmByte;
        return WriteAll(image, adpcm[block % 2].data(), size);
    };

    AdpcmState state;
    AdpcmReset(state);
    int position = 0;
    qint64 done = 0;
    if (!read(0)) return WavRefusalKind::kReadFailed;
    for (qint64 block = 0; block < blocks; ++block) {
        bool readNext = true, wroteLast = true;
        {
            WorkerGroup io;
            if (block + 1 < blocks) io.Start([&] { readNext = read(block + 1); });
            if (block > 0) io.Start([&] { wroteLast = write(block - 1); });
            const auto* in = reinterpret_cast<const uint8_t*>(pcm[block % 2].data());
            auto* out = reinterpret_cast<uint8_t*>(adpcm[block % 2].data());
            for (qint64 at = 0, size = blockSize(block); at < size; at += kProgressBytes) {
                const qint64 part = qMin<qint64>(kProgressBytes, size - at);
                AdpcmEncodePairs(state, in + at, static_cast<size_t>(part / kPcmBytesPerAdpcmByte),
                                 out + at / kPcmBytesPerAdpcmByte);
                done += part;
                if (done % kProgressBytes == 0) ui.ShowProgress(++position);
            }
            io.Join();
        }
        if (!wroteLast) return WavRefusalKind::kWriteFailed;
        if (!readNext) return WavRefusalKind::kReadFailed;
    }
    if (!write(blocks - 1)) return WavRefusalKind::kWriteFailed;
    if (!WriteImageFill(image, data.length / kPcmBytesPerAdpcmByte)) return WavRefusalKind::kWriteFailed;
    return WavRefusalKind::kNone;
}

}  // namespace

Text WavRefusalText(WavRefusalKind kind) {
    switch (kind) {
    case WavRefusalKind::kNone: break;
    case WavRefusalKind::kOpenFailed: return kOpenFailed;
    case WavRefusalKind::kNotWav: return kNotWav;
    case WavRefusalKind::kNotPcm: return kNotPcm;
    case WavRefusalKind::kNotMono: return kNotMono;
    case WavRefusalKind::kBadRate: return kBadRate;
    case WavRefusalKind::kNot16Bit: return kNot16Bit;
    case WavRefusalKind::kTooShort: return kTooShort;
    case WavRefusalKind::kTooLong: return kTooLong;
    case WavRefusalKind::kCreateFailed: return kCreateFailed;
    case WavRefusalKind::kReadFailed: return kReadFailed;
    case WavRefusalKind::kWriteFailed: return kWriteFailed;
    }
    return Text();
}

CommandResult WavImportMessage(const WavImportResult& result) {
    switch (result.outcome) {
    case CommandOutcome::kSuccess: return {CommandOutcome::kSuccess, kSuccess};
    case CommandOutcome::kFileFailure: break;
    default: return {result.outcome, Text()};
    }
    CommandResult failed{CommandOutcome::kFileFailure, WavRefusalText(result.refusal.kind)};
    failed.detail = result.refusal.detail;
    return failed;
}

WavRefusal CheckWavRecording(const QString& wavPath) {
    QFile wav(wavPath);
    if (!OpenRegularFile(wav, QIODevice::ReadOnly)) return {WavRefusalKind::kOpenFailed, 0, FileReason(wav)};
    PcmData data;
    return FindPcmData(wav, data);
}

CommandResult ConvertWavIntoBin(const QString& wavPath, const QString& appDir, Ui& ui) {
    return ConvertWavIntoFolder(wavPath, appDir + QStringLiteral("bin/"), ui);
}

CommandResult ConvertWavIntoFolder(const QString& wavPath, const QString& imageFolder, Ui& ui) {
    return WavImportMessage(ConvertWavToImage(wavPath, imageFolder, ui));
}

WavImportResult ConvertWavToImage(const QString& wavPath, const QString& imageFolder, Ui& ui) {
    auto failed = [](WavRefusalKind kind, const QFileDevice& file) {
        return WavImportResult{CommandOutcome::kFileFailure, {kind, 0, FileReason(file)}};
    };
    QFile wav(wavPath);
    // Unbuffered: the PCM is read in large blocks of our own.
    if (!OpenRegularFile(wav, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return failed(WavRefusalKind::kOpenFailed, wav);
    PcmData data;
    const WavRefusal refusal = FindPcmData(wav, data);
    if (refusal.kind != WavRefusalKind::kNone) return {CommandOutcome::kFileFailure, refusal};

    const QString imageName = ImageNameFor(wavPath);
    const QString imagePath = imageFolder + imageName;
    if (!AskToReplace(ui, imagePath)) return {CommandOutcome::kNothing};

    // Written under a temporary name and renamed at the end, so a failure leaves any old
    // image as it was and never a partial one.
    // Unbuffered: blocks are large, and a write that fails says why at once, not at the commit.
    QSaveFile image(imagePath);
    if (!image.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(WavRefusalKind::kCreateFailed, image);
    const auto dataLength = static_cast<uint32_t>(data.length / kPcmBytesPerAdpcmByte);
    const QByteArray header = AudioImageHeader::ForImage(imageName, dataLength).Write();
    if (!WriteAll(image, header))
        return failed(WavRefusalKind::kWriteFailed, image);

    const int steps = static_cast<int>(data.length / kProgressBytes) + 1;
    const LongOperation operation(ui, steps);
    WavRefusalKind ended = EncodePcm(wav, data, image, ui);
    if (ended == WavRefusalKind::kNone && !FlushAndCommit(image)) ended = WavRefusalKind::kWriteFailed;
    if (ended == WavRefusalKind::kNone) {
        ClearPlaceholder(imagePath);  // a recording now, not a text spoken for it
        ui.ShowProgress(steps);
        return {};
    }
    // Taken before the cancel, which has a reason of its own.
    const WavImportResult result = failed(ended, ended == WavRefusalKind::kReadFailed
                                                     ? static_cast<const QFileDevice&>(wav)
                                                     : image);
    image.cancelWriting();
    return result;
}

CommandResult ImportWavFileCommand(Ui& ui, const QString& appDir, const Text& caption) {
    const QString path = ui.ChooseOpenFile({caption, appDir + QStringLiteral("wave"), kFilter, QString()});
    if (path.isEmpty()) return {CommandOutcome::kNothing, Text()};
    // Shown as it is: the window's import has no caption before its message.
    const CommandResult result = ConvertWavIntoBin(path, appDir, ui);
    if (!result.text.IsEmpty()) ui.ShowMessage(result.text);
    return result;
}
