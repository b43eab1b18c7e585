/*
 * Takes levelled float samples to 16-bit integers, those to ADPCM codes kept one a byte, and the
 * codes to an image on disk. The encoder state passes by reference through EncodeCodes, so calls
 * made in sample order continue one stream. Codes are packed two a byte only as the image is
 * written.
 */
#include "ImageWriter.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

#include "AdpcmSearch.h"
#include "AudioImage.h"

int16_t RoundedSample(float value) {
    value *= 32768.0f;
    // The limits are tested before the cast, since converting a NaN or a float beyond int's range
    // is undefined; 1.0 scales to 32768 and is held at 32767.
    if (value >= 32767.5f || value <= -32768.5f) return value > 0 ? 32767 : -32768;
    if (std::isnan(value)) return 0;
    return static_cast<int16_t>(static_cast<int>(value + (value < 0 ? -0.5f : 0.5f)));
}

void EncodeCodes(AdpcmEncoderKind kind, AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                 const std::function<void()>& serve) {
    if (kind == AdpcmEncoderKind::kSearch) {
        AdpcmSearchEncode(state, samples, count, codes, nullptr, 0, serve);
        return;
    }
    // The pair encoder is the faster; its bytes are taken apart again.
    constexpr size_t kChunkPairs = 4096;
    uint8_t pcm[kChunkPairs * 4];
    uint8_t packed[kChunkPairs];
    size_t at = 0;
    while (count - at >= 2) {
        const size_t pairs = std::min(kChunkPairs, (count - at) / 2);
        for (size_t i = 0; i < 2 * pairs; ++i) qToLittleEndian<qint16>(samples[at + i], pcm + 2 * i);
        AdpcmEncodePairs(state, pcm, pairs, packed);
        for (size_t i = 0; i < pairs; ++i) {
            codes[at + 2 * i] = packed[i] & 15;
            codes[at + 2 * i + 1] = packed[i] >> 4;
        }
        at += 2 * pairs;
    }
    // An odd count leaves one sample without a partner: of 5, two pairs cover four and the fifth
    // is encoded alone.
    if (at < count) codes[at] = AdpcmEncodeSample(state, samples[at]);
}

bool WriteAudioImage(QSaveFile& image, const std::vector<uint8_t>& codes, const QString& imageName) {
    const qint64 length = static_cast<qint64>(codes.size() / 2);
    const QByteArray header = AudioImageHeader::ForImage(imageName, static_cast<uint32_t>(length)).Write();
    if (!image.seek(0) || image.write(header) != header.size()) return false;
    QByteArray bytes(static_cast<int>(std::min<qint64>(length, 1 << 20)), '\0');
    for (qint64 at = 0; at < length; at += bytes.size()) {
        const int n = static_cast<int>(std::min<qint64>(bytes.size(), length - at));
        AdpcmPackCodes(codes.data() + 2 * at, static_cast<size_t>(n), reinterpret_cast<uint8_t*>(bytes.data()));
        if (image.write(bytes.constData(), n) != n) return false;
    }
    // The outer remainder makes the fill empty when header and codes already end on a page;
    // without it a whole page would be added.
    const QByteArray fill((kPageSize - (kImageHeaderSize + length) % kPageSize) % kPageSize, '\0');
    return image.write(fill) == fill.size();
}
