#pragma once

#include "DeviceCommand.h"

class Ui;

constexpr int kFormatAnswerLength = 5;  // empty payload

namespace FormatText {
// The whole question: it begins with the caption's words itself.
inline const Text kQuestion = TextOf("Format", "Formatting deletes every image downloaded into the module. Continue?");
}  // namespace FormatText

// One CMD_FORMAT exchange in CommandFrame on the open port: kStatusOk or kStatusCommFailure.
DeviceStatus DeviceFormat(Uart& uart);

// BtnUartFormatClick: after the question, formats the module's store. The window keeps
// showing what it showed (the directory stays until it is read again).
CommandResult FormatCommand(Ui& ui, Uart& uart, const DeviceCommand& command);
