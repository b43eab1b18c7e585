#pragma once

#include <QString>
#include <functional>

#include "DeviceCommand.h"

class Ui;

namespace BaudText {
inline const QString kNotFound = QStringLiteral("失败：请检查模块是否正确连接到计算机串口");  // + port
inline const QString kFound = QStringLiteral("成功：已自动匹配通信速率");
}  // namespace BaudText

// Hands over the index of a rate in kModuleBaudRates.
using ShowRate = std::function<void(int index)>;

// BtnUartSearchClick: finds the module's rate on command.port.name (its baud is not used),
// trying the module's rates in order, and hands the one that answered to `found` before the
// message.
CommandResult DetectBaudCommand(Ui& ui, Uart& uart, const DeviceCommand& command,
                                const ShowRate& found = nullptr);

// The module's rate on `port` for a command that needs one: the search of the button under its
// caption, the rate found, or 0 with how the search ended in `outcome` and its words in `ui`.
int FindModuleRate(Ui& ui, Uart& uart, const QString& port, CommandOutcome& outcome);

// BtnBaudSetupClick: tells the module at command.port.baud to switch to the rate of
// targetIndex; on success hands that index to `switched` before the message.
CommandResult SetBaudCommand(Ui& ui, Uart& uart, const DeviceCommand& command, int targetIndex,
                             const ShowRate& switched = nullptr);
