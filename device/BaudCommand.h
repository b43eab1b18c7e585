#pragma once

#include <QString>
#include <QStringList>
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

// The module's rate on `port` for a command that needs one: `given` unless it is 0, else the
// rate the search of the button finds; 0 when none answers, with the search's words added to
// `messages` and how it ended in `outcome`.
int FindModuleRate(int given, Uart& uart, const QString& port, TextList& messages, CommandOutcome& outcome);

// BtnBaudSetupClick: tells the module at command.port.baud to switch to the rate of
// targetIndex; on success hands that index to `switched` before the message.
CommandResult SetBaudCommand(Ui& ui, Uart& uart, const DeviceCommand& command, int targetIndex,
                             const ShowRate& switched = nullptr);
