#pragma once

// Frames, scripted answers and module files for the tests of the module commands.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "AudioFixtures.h"
#include "AudioImage.h"
#include "DeviceFrame.h"
#include "ScriptedPort.h"

namespace devicetest {

using Bytes = std::vector<uint8_t>;

// A whole frame with its checksum.
inline Bytes Frame(uint8_t command, const Bytes& payload) {
    Bytes frame(payload.size() + kFrameOverhead);
    FillFrame(frame.data(), command, payload.data(), static_cast<int>(payload.size()));
    frame.back() = FrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

// A line whose far end answers each write with the next scripted answer: bytes, or silence
// (nullopt). With the script used up it stays silent.
class AnsweringPort : public ScriptedPort {
public:
    std::deque<std::optional<Bytes>> answers;

protected:
    void OnWritten(const uint8_t*, int) override {
        if (answers.empty()) return;
        if (answers.front()) Feed(*answers.front());
        answers.pop_front();
    }
};

// A 64-byte image header with any name length byte, the name bytes in the 60-byte field after
// it (cut or zero-filled) and a 24-bit data length.
inline Bytes Header(int nameLength, const QByteArray& nameField, uint32_t dataLength) {
    Bytes header(kImageHeaderSize, 0);
    header[0] = static_cast<uint8_t>(nameLength);
    for (int i = 0; i < nameField.size() && i < kImageNameMax; ++i)
        header[1 + i] = static_cast<uint8_t>(nameField[i]);
    header[kDataLengthOffset] = static_cast<uint8_t>(dataLength >> 16);
    header[kDataLengthOffset + 1] = static_cast<uint8_t>(dataLength >> 8);
    header[kDataLengthOffset + 2] = static_cast<uint8_t>(dataLength);
    return header;
}

// A valid audio image: its header, dataLength bytes of `fill`, zeros to the page.
inline QByteArray Image(const QString& name, uint32_t dataLength, char fill = 0x11) {
    QByteArray image = AudioImageHeader::ForImage(name, dataLength).Write();
    image += QByteArray(static_cast<int>(dataLength), fill);
    image += QByteArray(static_cast<int>(ExpectedImageSize(dataLength) - image.size()), '\0');
    return image;
}

using fixtures::ReadFile;
using fixtures::WriteFile;

}  // namespace devicetest
