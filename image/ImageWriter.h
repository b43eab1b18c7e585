#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;
class QSaveFile;

// An audio image written in order: the header, the ADPCM bytes, the fill. Each is false when
// the file could not be written (its errorString() says why).

// The header naming the image `imageName` (its own file name, no folder).
bool WriteImageHeader(QIODevice& image, const QString& imageName, uint32_t dataLength);

// The zeros after `dataLength` ADPCM bytes up to the end of the last page.
bool WriteImageFill(QIODevice& image, qint64 dataLength);

// A whole image of `codes` (one a sample, an even number of them) from the start of `image`:
// the header, the codes two a byte with the earlier in the low nibble, and the fill.
bool WriteAudioImage(QSaveFile& image, const std::vector<uint8_t>& codes, const QString& imageName);
