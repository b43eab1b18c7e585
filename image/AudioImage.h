#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The audio image: a 64-byte header, the ADPCM bytes, zero fill to a whole number of pages.

// What the module plays: 16 kHz, one channel.
constexpr int kSampleRate = 16000;
constexpr int kPageSize = 256;
constexpr int kImageHeaderSize = 64;
constexpr int kImageNameMax = 60;
constexpr int kDataLengthOffset = 61;
constexpr uint32_t kDataLengthMask = 0xFFFFFF;          // DataLength is 24 bits wide
constexpr qint64 kMaxImageSize = 16776960;             // 65,535 pages
constexpr qint64 kMaxImageData = kMaxImageSize - kImageHeaderSize;
// An empty module holds 254 blocks of 64 KiB: fewer pages than the format allows.
constexpr int kEmptyModuleBlocks = 254;
constexpr int kEmptyModulePages = kEmptyModuleBlocks * 65536 / kPageSize;  // 65,024

struct AudioImageHeader {
    int NameLength = 0;       // meaningful bytes of ImageName
    QByteArray ImageName;     // GBK, as stored (up to 60 bytes)
    uint32_t DataLength = 0;  // ADPCM bytes after the header

    // The header for an image named `name` (its own file name, no folder).
    static AudioImageHeader ForImage(const QString& name, uint32_t dataLength);
    static AudioImageHeader Read(const uint8_t* bytes);  // kImageHeaderSize bytes
    static AudioImageHeader Read(const char* bytes) {
        return Read(reinterpret_cast<const uint8_t*>(bytes));
    }
    QByteArray Write() const;                         // kImageHeaderSize bytes
};

// File size a valid image with this DataLength has: 64 + DataLength rounded up to whole pages,
// cut to 24 bits.
constexpr qint64 ExpectedImageSize(uint32_t dataLength) {
    return (static_cast<qint64>(dataLength) + kImageHeaderSize + kPageSize - 1) & 0xFFFF00;
}

// Zeros after the ADPCM bytes to the end of the last page.
constexpr int ImageFillSize(qint64 dataLength) {
    return static_cast<int>((kPageSize - (kImageHeaderSize + dataLength) % kPageSize) % kPageSize);
}

constexpr int PageCount(qint64 fileSize) {
    return static_cast<int>(fileSize / kPageSize);
}

enum class ImageCheck { OpenFailed, Invalid, Valid };

struct AudioImageCheck {
    ImageCheck result = ImageCheck::OpenFailed;
    qint64 size = 0;
    int pages = 0;
    AudioImageHeader header;  // as read, when the file had one
};

class QFile;

AudioImageCheck CheckAudioImage(const QString& path);
// The same rule on a file already open for reading; its position is left after the header.
AudioImageCheck CheckAudioImage(QFile& file);

// The message text a slot command shows for a failed check; empty for a valid image.
QString ImageCheckMessage(const AudioImageCheck& check, const QString& path);
