/*
 * Reads the module's file count and free blocks in one exchange and words them for display.
 */
#include "StorageInfo.h"

#include "Ui.h"

Text FreeBlocksText(const StorageInfo& info) {
    return TextOf("StorageInfo", "Free blocks: %1").Arg(info.freeBlocks);
}

Text FileCountText(const StorageInfo& info) {
    return TextOf("StorageInfo", "Images: %1").Arg(info.fileCount);
}

std::optional<StorageInfo> DeviceReadStorageInfo(Uart& uart) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_STORAGE_INFO, {});
    if (!UartExchange(uart, frame, kStorageAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs))
        return std::nullopt;
    // One payload byte each, the file count first, which is why neither figure exceeds 255.
    return StorageInfo{frame[kPayloadOffset], frame[kPayloadOffset + 1]};
}

CommandResult ReadStorageInfoCommand(Ui& ui, Uart& uart, const DeviceCommand& command,
                                     const std::function<void(const StorageInfo&)>& show) {
    // Declared outside the callback because that returns only a CommandResult. It stays empty when
    // the exchange fails, and show is then not called.
    std::optional<StorageInfo> info;
    const CommandResult result = OnPort(uart, command.port, [&] {
        info = DeviceReadStorageInfo(uart);
        return StatusResult(info ? kStatusOk : kStatusCommFailure, uart);
    });
    if (info && show) show(*info);
    return command.Show(ui, result);
}
