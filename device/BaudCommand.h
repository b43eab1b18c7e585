#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "DeviceCommand.h"

class Ui;

namespace BaudText {
// After the caption: no rate answered on the port.
inline Text NotFound(const QString& port) {
    return TextOf("Baud", "%1 failed: no module answers on serial port %2; check that it is connected")
        .Arg(port)
        .Kind("module-not-found");
}
inline const Text kFound = TextOf("Baud", "%1: done, rate found");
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
