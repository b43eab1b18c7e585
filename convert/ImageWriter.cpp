#include "ImageWriter.h"

#include <QSaveFile>
#include <QtEndian>
#include <cmath>

#include "AdpcmSearch.h"
#include "AudioImage.h"
#include "DecodedLevel.h"

namespace {

constexpr float kWriterFullScale = 32768.0f;

}  // namespace

ImageWriter::ImageWriter(QSaveFile& image, AdpcmEncoderKind kind, DecodedMeter* played)
    : image_(image), kind_(kind), played_(played), samples_(kAdpcmSearchBlock), bytes_(kAdpcmSearchBlock * 2),
      codes_(kAdpcmSearchBlock / 2) {
    AdpcmReset(state_);
}

bool ImageWriter::Begin() {
    return image_.write(QByteArray(kImageHeaderSize, '\0')) == kImageHeaderSize;
}

bool ImageWriter::Add(const float* in, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        samples_[fill_++] = Rounded(in[i] * kWriterFullScale);
        if (fill_ == samples_.size() && !Flush()) return false;
    }
    return true;
}

bool ImageWriter::Finish(const QString& imageName) {
    if (fill_ % 2) samples_[fill_++] = 0;
    if (!Flush()) return false;
    const QByteArray fill((kPageSize - (kImageHeaderSize + written_) % kPageSize) % kPageSize, '\0');
    if (image_.write(fill) != fill.size()) return false;
    const QByteArray header =
        AudioImageHeader::ForImage(imageName, static_cast<uint32_t>(written_)).Write();
    return image_.seek(0) && image_.write(header) == header.size();
}

// Rounded half away from zero: the samples of a 16-bit recording come back exactly. Beyond 16
// bits is held at full scale and counted; a NaN of a float recording is silence.
int16_t ImageWriter::Rounded(float value) {
    if (value >= 32767.5f || value <= -32768.5f) {
        ++clipped_;
        return value > 0 ? 32767 : -32768;
    }
    if (std::isnan(value)) return 0;
    return static_cast<int16_t>(static_cast<int>(value + (value < 0 ? -0.5f : 0.5f)));
}

bool ImageWriter::Flush() {
    const size_t pairs = fill_ / 2;
    if (kind_ == AdpcmEncoderKind::kSearch) {
        AdpcmSearchEncodePairs(state_, samples_.data(), pairs, codes_.data());
    } else {
        for (size_t i = 0; i < fill_; ++i) qToLittleEndian<qint16>(samples_[i], bytes_.data() + 2 * i);
        AdpcmEncodePairs(state_, bytes_.data(), pairs, codes_.data());
    }
    fill_ = 0;
    if (played_) played_->Add(codes_.data(), pairs);
    written_ += static_cast<qint64>(pairs);
    const auto size = static_cast<qint64>(pairs);
    return image_.write(reinterpret_cast<const char*>(codes_.data()), size) == size;
}
