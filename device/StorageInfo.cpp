#include "StorageInfo.h"

#include "Ui.h"

QString FreeBlocksText(const StorageInfo& info) {
    return QStringLiteral("剩余：%1个存储块").arg(info.freeBlocks);
}

QString FileCountText(const StorageInfo& info) {
    return QStringLiteral("音频文件：%1个").arg(info.fileCount);
}

std::optional<StorageInfo> DeviceReadStorageInfo(Uart& uart) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_STORAGE_INFO, {});
    if (!UartExchange(uart, frame, kStorageAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs))
        return std::nullopt;
    return StorageInfo{frame[kPayloadOffset], frame[kPayloadOffset + 1]};
}

CommandResult ReadStorageInfoCommand(Ui& ui, Uart& uart, const DeviceCommand& command,
                                     const std::function<void(const StorageInfo&)>& show) {
    std::optional<StorageInfo> info;
    const CommandResult result = OnPort(uart, command.port, [&] {
        info = DeviceReadStorageInfo(uart);
        return StatusResult(info ? kStatusOk : kStatusCommFailure);
    });
    if (info && show) show(*info);
    return command.Show(ui, result);
}
