// The audio image check: a file passes exactly when its header and size keep the image rule,
// and what it reports of a passing file is right.
#include "AudioImage.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::Scratch() + QStringLiteral("x.bin");
    fuzz::WriteInput(path, data, size);
    const AudioImageCheck check = CheckAudioImage(path);

    bool valid = false;
    if (size >= static_cast<size_t>(kPageSize)) {
        const AudioImageHeader header = AudioImageHeader::Read(reinterpret_cast<const char*>(data));
        valid = header.NameLength >= 1 && header.NameLength <= kImageNameMax &&
                static_cast<qint64>(header.DataLength) + kImageHeaderSize <= kMaxImageSize &&
                static_cast<qint64>(size) ==
                    (header.DataLength + kImageHeaderSize + kPageSize - 1) / kPageSize * kPageSize;
    }
    FUZZ_CHECK(check.result == (valid ? ImageCheck::Valid : ImageCheck::Invalid));
    if (valid) {
        FUZZ_CHECK(check.size == static_cast<qint64>(size));
        FUZZ_CHECK(check.pages * kPageSize == check.size);
    }
    return 0;
}
