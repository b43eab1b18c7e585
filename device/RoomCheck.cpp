/*
 * Finds out before a download whether a set of files fits the module. DeviceReadSetRoom combines
 * the free blocks with the directory entries that ModuleRoom asks for, and CheckSetRoom turns the
 * figures into a result.
 */
#include "RoomCheck.h"

#include "Directory.h"
#include "SlotList.h"
#include "StorageInfo.h"

std::optional<SetRoom> DeviceReadSetRoom(Uart& uart, const SlotList& slots) {
    const std::optional<StorageInfo> info = DeviceReadStorageInfo(uart);
    if (!info) return std::nullopt;
    bool failed = false;
    const SetRoom room = ModuleRoom(slots, info->freeBlocks, [&](int number) {
        // The callback can only return a block count, so a failure is remembered in failed. Later
        // calls then skip the exchange, and the total is discarded below.
        if (failed) return 0;
        const DirEntryResult found = DeviceReadDirEntry(uart, number);
        failed = found.outcome == DirEntryResult::kCommFailure;
        return found.outcome == DirEntryResult::kEntry
                   ? BlocksFor(DirectoryPages(found.entry.dataLength))
                   : 0;
    });
    if (failed) return std::nullopt;
    return room;
}

CommandResult CheckSetRoom(Uart& uart, const PortSettings& port, const SlotList& slots,
                           SetRoom* room) {
    return OnPort(uart, port, [&]() -> CommandResult {
        const std::optional<SetRoom> read = DeviceReadSetRoom(uart, slots);
        if (!read) return StatusResult(kStatusCommFailure, uart);
        // Filled before the fit is tested, so the caller gets the figures of a refused set too.
        if (room) *room = *read;
        if (!read->Fits()) return {CommandOutcome::kDeviceFailure, NoRoomRefusal(*read)};
        return {};
    });
}
