#include "DeleteFile.h"

#include "Transfer.h"
#include "Ui.h"

CommandOutcome DeleteFileCommand(Ui& ui, Uart& uart, Directory& directory, int number,
                                 const DeviceCommand& command, const ShowDirectory& show) {
    if (number < 1 || number > kDirectoryRows) return CommandOutcome::kNothing;
    if (!uart.UartOpen(command.port.name, command.port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    Transfer transfer(uart);
    DeviceStatus status = transfer.DeviceSync();
    if (status == kStatusOk) status = transfer.DeviceDeleteFile(number);
    uart.UartClose();
    if (status != kStatusOk) {
        ui.ShowMessage(command.Status(status));
        return CommandOutcome::kDeviceFailure;
    }
    directory.Clear(number);
    directory.Recount();
    if (show) show(directory);
    ui.ShowMessage(command.Status(kStatusOk));
    return CommandOutcome::kSuccess;
}
