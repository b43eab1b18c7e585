#pragma once

#include <optional>

#include "CommandResult.h"
#include "PortSession.h"
#include "SlotCapacity.h"
#include "Uart.h"

class SlotList;

// What the module on the open port has for the set: its free blocks plus the blocks of the
// files at the set's numbers (a download deletes those first). Nothing on a communication
// failure.
std::optional<SetRoom> DeviceReadSetRoom(Uart& uart, const SlotList& slots);

// Before a download writes anything: reads the room on `port` and refuses a set that cannot
// fit. A result that goes on lets the download go on; `room` gets what was read.
CommandResult CheckSetRoom(Uart& uart, const PortSettings& port, const SlotList& slots,
                           SetRoom* room = nullptr);
