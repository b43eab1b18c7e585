#pragma once

#include <vector>

#include <QString>

#include "DeviceCommand.h"

class SlotList;
class Ui;

namespace VerifyText {
// Says what was compared: the directory entry, not the stored bytes.
inline const QString kSuccess = QStringLiteral("成功：模块内的文件名和数据长度与音频文件一致");
}  // namespace VerifyText

// After a download: reads the directory entry of every filled slot's number back from the
// module and compares the name and the data length with the slot's image. Each difference is
// a message naming the file number and what differed; the result's text holds them all, one
// a line. The numbers that differed go into `differing` when given.
CommandResult VerifyDownloadCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                    const PortSettings& port, std::vector<int>* differing = nullptr);
