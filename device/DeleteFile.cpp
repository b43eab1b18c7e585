/*
 * Deletes one numbered file in the module and, once the module agrees, mirrors that in the
 * in-memory directory, so the list is right without being read again.
 */
#include "DeleteFile.h"

#include "Transfer.h"
#include "Ui.h"

CommandResult DeleteFileCommand(Ui& ui, Uart& uart, Directory& directory, int number,
                                const DeviceCommand& command, const ShowDirectory& show) {
    if (number < 1 || number > kSlotCount) return {CommandOutcome::kNothing, QString()};
    const CommandResult result = OnPort(uart, command.port, [&] {
        Transfer transfer(uart);
        DeviceStatus status = transfer.DeviceSync();
        if (status == kStatusOk) status = transfer.DeviceDeleteFile(number);
        return StatusResult(status, uart);
    });
    if (result.outcome == CommandOutcome::kSuccess) {
        // Clear leaves the shown count alone, so Recount must follow it before show uses the
        // directory.
        directory.Clear(number);
        directory.Recount();
        if (show) show(directory);
    }
    return command.Show(ui, result);
}
