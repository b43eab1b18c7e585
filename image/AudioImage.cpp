/*
 * Turns the fixed header of an audio image into a struct and back, and decides whether a file is a
 * playable image. A check by path opens the file and hands it to the check on an open file, which
 * reads the header and holds its DataLength against the real file size. The result, with the
 * header as read, then selects the message text.
 */
#include "AudioImage.h"

#include <QFile>

#include "Files.h"
#include "Gbk.h"

AudioImageHeader AudioImageHeader::ForImage(const QString& name, uint32_t dataLength) {
    AudioImageHeader header;
    // A name longer than the field is cut at a byte, which may split a double-byte character.
    header.ImageName = ToGbk(name).left(kImageNameMax);
    header.NameLength = static_cast<int>(header.ImageName.size());
    header.DataLength = dataLength & kDataLengthMask;
    return header;
}

AudioImageHeader AudioImageHeader::Read(const uint8_t* bytes) {
    AudioImageHeader header;
    header.NameLength = bytes[0];
    // NameLength keeps the raw byte so the check can refuse it; only the copy is capped, stopping
    // short of the length field.
    header.ImageName = QByteArray(reinterpret_cast<const char*>(bytes + 1),
                                  qMin(header.NameLength, kImageNameMax));
    const uint8_t* length = bytes + kDataLengthOffset;  // high byte first
    header.DataLength = uint32_t(length[0]) << 16 | uint32_t(length[1]) << 8 | length[2];
    return header;
}

QByteArray AudioImageHeader::Write() const {
    QByteArray bytes(kImageHeaderSize, '\0');  // the name's NUL and the fill after it are zeros
    bytes[0] = static_cast<char>(NameLength);
    const QByteArray name = ImageName.left(kImageNameMax);
    // Replacing equally many bytes keeps the array at kImageHeaderSize.
    bytes.replace(1, name.size(), name);
    bytes[kDataLengthOffset] = static_cast<char>((DataLength >> 16) & 0xFF);
    bytes[kDataLengthOffset + 1] = static_cast<char>((DataLength >> 8) & 0xFF);
    bytes[kDataLengthOffset + 2] = static_cast<char>(DataLength & 0xFF);
    return bytes;
}

AudioImageCheck CheckAudioImage(const QString& path) {
    QFile file(path);
    if (!OpenRegularFile(file, QIODevice::ReadOnly)) return AudioImageCheck{};
    return CheckAudioImage(file);
}

// The file must be positioned at its start, since the header is read from the current position.
AudioImageCheck CheckAudioImage(QFile& file) {
    AudioImageCheck check;
    // The default is OpenFailed, so this must precede the early returns.
    check.result = ImageCheck::Invalid;
    check.size = file.size();
    if (check.size < kPageSize) return check;
    const QByteArray bytes = file.read(kImageHeaderSize);
    if (bytes.size() != kImageHeaderSize) return check;
    check.header = AudioImageHeader::Read(bytes.constData());
    const AudioImageHeader& header = check.header;
    // A DataLength beyond the largest image would wrap the 24-bit size and let a short
    // file pass for a huge one.
    if (header.NameLength != 0 && header.NameLength <= kImageNameMax &&
        header.DataLength <= kMaxImageData && check.size == ExpectedImageSize(header.DataLength)) {
        // For example, DataLength 16,777,215 rounds up to 16,777,472, which cut to 24 bits leaves
        // 256, a single page.
        check.result = ImageCheck::Valid;
        check.pages = PageCount(check.size);
    }
    return check;
}

Text ImageCheckMessage(const AudioImageCheck& check, const QString& path) {
    switch (check.result) {
    case ImageCheck::OpenFailed:
        return TextOf("AudioImage", "Cannot read the file: %1").Arg(path).Kind("image-unreadable");
    case ImageCheck::Invalid:
        return TextOf("AudioImage", "Bad image data: %1").Arg(path).Kind("image-invalid");
    case ImageCheck::Valid:
        break;
    }
    return Text();
}
