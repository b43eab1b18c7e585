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

CommandOutcome ReadStorageInfoCommand(Ui& ui, Uart& uart, const DeviceCommand& command,
                                      const std::function<void(const StorageInfo&)>& show) {
    if (!uart.UartOpen(command.port.name, command.port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    const std::optional<StorageInfo> info = DeviceReadStorageInfo(uart);
    uart.UartClose();
    if (info && show) show(*info);
    return command.Report(ui, info ? kStatusOk : kStatusCommFailure);
}
