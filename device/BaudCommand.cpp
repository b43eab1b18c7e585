/*
 * Runs the commands that find a module's serial rate and switch it, turning each outcome into one
 * message through command.Show. A rate travels as an index into kModuleBaudRates, handed to an
 * optional callback only on success and before the message. FindModuleRate reuses the search with
 * its own ModuleUi and takes the rate from that callback.
 */
#include "BaudCommand.h"

#include <vector>

#include "Baud.h"
#include "Captions.h"
#include "ModuleUi.h"
#include "Ui.h"

CommandResult DetectBaudCommand(Ui& ui, Uart& uart, const DeviceCommand& command,
                                const ShowRate& found) {
    const QString& port = command.port.name;
    // Copied in table order, so detection.index is valid for kModuleBaudRates too.
    const BaudDetection detection = DetectModuleBaud(
        uart, port, std::vector<int>(kModuleBaudRates.begin(), kModuleBaudRates.end()));
    switch (detection.outcome) {
    case BaudDetection::kPortFailure:
        return command.Show(ui, PortFailure(port));
    case BaudDetection::kNotFound:
        return command.Show(ui, {CommandOutcome::kDeviceFailure, BaudText::NotFound(port)});
    case BaudDetection::kFound:
        break;
    }
    // Calling an empty std::function throws, and the default is nullptr.
    if (found) found(detection.index);
    return command.Show(ui, {CommandOutcome::kSuccess, BaudText::kFound});
}

CommandResult SetBaudCommand(Ui& ui, Uart& uart, const DeviceCommand& command, int targetIndex,
                             const ShowRate& switched) {
    switch (SetModuleBaud(uart, command.port.name, command.port.baud, targetIndex)) {
    case BaudSwitch::kPortFailure:
        return command.Show(ui, PortFailure(command.port.name));
    case BaudSwitch::kCommFailure:
        return command.Show(ui, StatusResult(kStatusCommFailure, uart));
    case BaudSwitch::kSuccess:
        break;
    }
    if (switched) switched(targetIndex);
    return command.Show(ui, StatusResult(kStatusOk));
}

int FindModuleRate(int given, Uart& uart, const QString& port, TextList& messages, CommandOutcome& outcome) {
    // A given rate is returned unchecked, without touching the port, `messages` or `outcome`.
    if (given != 0) return given;
    ModuleUi ui(false);
    int baud = 0;
    const CommandResult result = DetectBaudCommand(ui, uart, {Caption::kBtnUartSearch, {port, 0}},
                                                   [&baud](int index) { baud = kModuleBaudRates[index]; });
    // Only a failure is worth saying before the command itself.
    if (baud == 0) {
        // Still 0 means the callback never ran; after a successful search `outcome` keeps the
        // caller's value.
        outcome = result.outcome;
        messages << ui.messages;
    }
    return baud;
}
