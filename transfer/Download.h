#pragma once

#include <QString>

#include "CommandResult.h"
#include "Uart.h"

class SlotList;
class Ui;

// Normal mode acknowledges every page; rapid mode every block of up to 64 pages.
enum class DownloadMode { kNormal, kRapid };

// What a download menu item hands over: its caption (the front of every message), where the
// module is, and the mode.
struct DownloadCommand {
    QString caption;
    PortSettings port;
    DownloadMode mode = DownloadMode::kNormal;
};

namespace DownloadText {
inline const QString kNoImage = QStringLiteral("失败：没有音频文件！");
inline const QString kBadImage = QStringLiteral("失败：音频文件错误");  // followed by the path
}  // namespace DownloadText

constexpr int kNormalRefreshPages = 64;  // the label and the window are served this often
constexpr int kRapidBlockPages = 64;     // pages per DeviceWritePagesRapid call

// Writes the image of `slot` (1..240; 0 when no row is selected: nothing happens) into the
// module's file of that number.
CommandResult DownloadSingleCommand(Ui& ui, Uart& uart, const SlotList& slots, int slot,
                                    const DownloadCommand& command);
// Writes the image of every filled slot, after checking them all.
CommandResult DownloadAllCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                 const DownloadCommand& command);
