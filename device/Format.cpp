/*
 * Asks first, then sends a format command with no payload in a port session of its own.
 */
#include "Format.h"

#include "Ui.h"

DeviceStatus DeviceFormat(Uart& uart) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_FORMAT, {});
    // The answer carries no status byte, so its arrival alone counts as success.
    return UartExchange(uart, frame, kFormatAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs)
               ? kStatusOk
               : kStatusCommFailure;
}

CommandResult FormatCommand(Ui& ui, Uart& uart, const DeviceCommand& command) {
    if (!ui.AskOkCancel(FormatText::kQuestion)) return {CommandOutcome::kNothing, QString()};
    return command.Show(ui, OnPort(uart, command.port, [&] { return StatusResult(DeviceFormat(uart), uart); }));
}
