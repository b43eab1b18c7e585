#include "IndexTable.h"

#include <QSaveFile>
#include <algorithm>

#include "Ui.h"

std::optional<IndexPart> DeviceReadIndexPart(Uart& uart, int part) {
    const uint8_t number = static_cast<uint8_t>(part);
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_READ_INDEX, {number});
    if (!UartExchange(uart, frame, kIndexAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs) ||
        frame[kPayloadOffset] != number)
        return std::nullopt;
    IndexPart bytes;
    std::copy_n(frame + kPayloadOffset + 1, kIndexPartSize, bytes.begin());
    return bytes;
}

namespace {

// The text after the caption. `file` is open; it is committed only when every part is in it.
QString DumpParts(Uart& uart, QSaveFile& file) {
    for (int part = 0; part < kIndexParts; ++part) {
        const std::optional<IndexPart> bytes = DeviceReadIndexPart(uart, part);
        if (!bytes) return DeviceStatusTexts().at(kStatusCommFailure);
        if (file.write(reinterpret_cast<const char*>(bytes->data()), kIndexPartSize) !=
            kIndexPartSize)
            return IndexText::kCreateFailed;
    }
    // Qt 6.4's commit() does not notice a write that failed when the buffer is flushed at
    // close, so flush first and judge that.
    return file.flush() && file.commit() ? IndexText::kSuccess : IndexText::kCreateFailed;
}

}  // namespace

CommandOutcome DumpIndexTableCommand(Ui& ui, Uart& uart, const QString& path,
                                     const DeviceCommand& command) {
    if (!uart.UartOpen(command.port.name, command.port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    QString result;
    {
        // Written beside the real name and renamed over it at commit; dropped otherwise.
        QSaveFile file(path);
        result = file.open(QIODevice::WriteOnly) ? DumpParts(uart, file) : IndexText::kCreateFailed;
    }
    uart.UartClose();
    ui.ShowMessage(command.caption + result);
    if (result == IndexText::kSuccess) return CommandOutcome::kSuccess;
    return result == IndexText::kCreateFailed ? CommandOutcome::kFileFailure
                                              : CommandOutcome::kDeviceFailure;
}
