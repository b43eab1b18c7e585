#include "Format.h"

#include "Ui.h"

DeviceStatus DeviceFormat(Uart& uart) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_FORMAT, {});
    return UartExchange(uart, frame, kFormatAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs)
               ? kStatusOk
               : kStatusCommFailure;
}

CommandOutcome FormatCommand(Ui& ui, Uart& uart, const DeviceCommand& command) {
    if (!ui.AskOkCancel(FormatText::kQuestion)) return CommandOutcome::kNothing;
    if (!uart.UartOpen(command.port.name, command.port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    const DeviceStatus status = DeviceFormat(uart);
    uart.UartClose();
    return command.Report(ui, status);
}
