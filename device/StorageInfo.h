#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "DeviceCommand.h"

class Ui;

constexpr int kStorageAnswerLength = 7;  // file count, free blocks

// The answer to CMD_STORAGE_INFO.
struct StorageInfo {
    int fileCount = 0;   // 0..255
    int freeBlocks = 0;  // 0..255
};

// The texts of LabelUartMemory and LabelUartFile.
Text FreeBlocksText(const StorageInfo& info);
Text FileCountText(const StorageInfo& info);

// One CMD_STORAGE_INFO exchange in CommandFrame on the open port; nothing on a communication
// failure.
std::optional<StorageInfo> DeviceReadStorageInfo(Uart& uart);

// BtnUartMemoryClick: reads the figures and, on success, hands them to `show` before the
// message.
CommandResult ReadStorageInfoCommand(
    Ui& ui, Uart& uart, const DeviceCommand& command,
    const std::function<void(const StorageInfo&)>& show = nullptr);
