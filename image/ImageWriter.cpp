/*
 * Writes an audio image front to back: a header that already states the data length, the packed
 * ADPCM codes, then zeros to fill the last page. The whole-image writer chains the other two and
 * leaves the commit of the QSaveFile to its caller.
 */
#include "ImageWriter.h"

#include <QSaveFile>
#include <algorithm>

#include "Adpcm.h"
#include "AudioImage.h"

bool WriteImageHeader(QIODevice& image, const QString& imageName, uint32_t dataLength) {
    const QByteArray header = AudioImageHeader::ForImage(imageName, dataLength).Write();
    return image.write(header) == header.size();
}

bool WriteImageFill(QIODevice& image, qint64 dataLength) {
    const QByteArray fill(ImageFillSize(dataLength), '\0');
    return image.write(fill) == fill.size();
}

bool WriteAudioImage(QSaveFile& image, const std::vector<uint8_t>& codes, const QString& imageName) {
    const qint64 length = static_cast<qint64>(codes.size() / 2);
    if (!image.seek(0) || !WriteImageHeader(image, imageName, static_cast<uint32_t>(length))) return false;
    // At most 1 MiB is packed at a time: 1500000 bytes go out as 1048576 and then 451424.
    QByteArray bytes(static_cast<int>(std::min<qint64>(length, 1 << 20)), '\0');
    for (qint64 at = 0; at < length; at += bytes.size()) {
        const int n = static_cast<int>(std::min<qint64>(bytes.size(), length - at));
        // at counts packed bytes and each takes two codes, hence the doubled offset.
        AdpcmPackCodes(codes.data() + 2 * at, static_cast<size_t>(n), reinterpret_cast<uint8_t*>(bytes.data()));
        if (image.write(bytes.constData(), n) != n) return false;
    }
    return WriteImageFill(image, length);
}
