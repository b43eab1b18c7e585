/*
 * Works out how many blocks the filled slots of a list take and compares that with an empty module
 * or with a connected one. The sum from SetBlocks feeds each comparison through a SetRoom, which
 * the message functions then put into words.
 */
#include "SlotCapacity.h"

#include "SlotList.h"

int SetBlocks(const SlotList& slots) {
    int blocks = 0;
    // Slots are numbered from 1, so the last one is kSlotCount itself.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!slots.Slot(slot).IsEmpty()) blocks += BlocksFor(slots.Slot(slot).pages);
    return blocks;
}

SetRoom EmptyModuleRoom(const SlotList& slots) {
    return {SetBlocks(slots), kEmptyModuleBlocks};
}

bool FitsOneModule(const SlotList& slots, Text& why) {
    // Single images come first: one that is too large gets a message with its own number, not just
    // the total for the set. On success why is left as it was.
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& file = slots.Slot(number);
        if (!file.IsEmpty() && file.pages > kEmptyModulePages) {
            why = TextOf("SlotCapacity", "The image of file number %1 has %2 pages, more than the %3 of an empty module")
                      .Arg(number)
                      .Arg(file.pages)
                      .Arg(kEmptyModulePages)
                      .Kind("image-too-large");
            return false;
        }
    }
    const SetRoom room = EmptyModuleRoom(slots);
    if (room.Fits()) return true;
    why = TextOf("SlotCapacity",
                 "The %1 files of the list take %2 blocks, more than the %3 of an empty module "
                 "(%4 pages a block, at least 1 block a file)")
              .Arg(slots.FilledCount())
              .Arg(room.needed)
              .Arg(room.available)
              .Arg(kPagesPerBlock)
              .Kind("set-too-large");
    return false;
}

SetRoom ModuleRoom(const SlotList& slots, int freeBlocks, const std::function<int(int)>& heldBlocks) {
    // Starts from the free blocks alone; the loop adds what the module gives back. With 10 free
    // and 4 held by files to be replaced, 14 are available. Slots empty in the list are not asked
    // about, so files the module holds there keep their blocks.
    SetRoom room{SetBlocks(slots), freeBlocks};
    // The download deletes each of these before it writes the new one: their blocks come free.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!slots.Slot(slot).IsEmpty()) room.replaced += heldBlocks(slot);
    room.available += room.replaced;
    return room;
}

Text NoRoomText(const SetRoom& room) {
    return TextOf("SlotCapacity",
                  "Failed: not enough room in the module, nothing written: the list needs %1 blocks, "
                  "the module has %2 (%3 too many)")
        .Arg(room.needed)
        .Arg(room.available)
        .Arg(room.Over())
        .Kind("no-room");
}

Text NoRoomRefusal(const SetRoom& room) {
    return TextOf("SlotCapacity",
                  "%1 failed: not enough room in the module, nothing written: the list needs %2 blocks, "
                  "the module has %3 (%4 too many)")
        .Arg(room.needed)
        .Arg(room.available)
        .Arg(room.Over())
        .Kind("no-room");
}
