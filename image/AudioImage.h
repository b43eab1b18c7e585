#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "Adpcm.h"
#include "Text.h"

// The audio image: a 64-byte header, the ADPCM bytes, zero fill to a whole number of pages.

// What the module plays: 16 kHz, one channel.
constexpr int kSampleRate = 16000;
constexpr int kPageSize = 256;
constexpr int kImageHeaderSize = 64;
constexpr int kImageNameMax = 60;
constexpr int kDataLengthOffset = 61;
constexpr uint32_t kDataLengthMask = 0xFFFFFF;          // DataLength is 24 bits wide
constexpr int kMaxImagePages = 65535;                   // the size rule keeps 24 bits of the size
constexpr qint64 kMaxImageSize = qint64{kMaxImagePages} * kPageSize;  // 16,776,960
constexpr qint64 kMaxImageData = kMaxImageSize - kImageHeaderSize;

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

// Header and data rounded up to whole pages: what a module stores of an image.
constexpr qint64 StoredImageSize(uint32_t dataLength) {
    return (static_cast<qint64>(dataLength) + kImageHeaderSize + kPageSize - 1) / kPageSize * kPageSize;
}

// File size a valid image with this DataLength has: its stored size cut to 24 bits.
constexpr qint64 ExpectedImageSize(uint32_t dataLength) {
    return StoredImageSize(dataLength) & kDataLengthMask;
}

// How long the module plays `dataLength` bytes of ADPCM data.
constexpr double DataSeconds(qint64 dataLength) {
    return static_cast<double>(dataLength) * kAdpcmSamplesPerByte / kSampleRate;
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
Text ImageCheckMessage(const AudioImageCheck& check, const QString& path);
