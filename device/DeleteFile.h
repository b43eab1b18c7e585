#pragma once

#include "DeviceCommand.h"
#include "Directory.h"

class Ui;

// BtnUartDeleteClick on file `number` (1..240; 0 when no row is selected: nothing happens):
// DeviceSync, then DeviceDeleteFile; only when the module agrees is the row blanked.
CommandResult DeleteFileCommand(Ui& ui, Uart& uart, Directory& directory, int number,
                                const DeviceCommand& command, const ShowDirectory& show = nullptr);
