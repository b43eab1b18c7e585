#include "SlotCapacity.h"

#include "SlotList.h"

int SetBlocks(const SlotList& slots) {
    int blocks = 0;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!slots.Slot(slot).IsEmpty()) blocks += BlocksFor(slots.Slot(slot).pages);
    return blocks;
}

SetRoom EmptyModuleRoom(const SlotList& slots) {
    return {SetBlocks(slots), kEmptyModuleBlocks};
}

SetRoom ModuleRoom(const SlotList& slots, int freeBlocks, const std::function<int(int)>& heldBlocks) {
    SetRoom room{SetBlocks(slots), freeBlocks};
    // The download deletes each of these before it writes the new one: their blocks come free.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!slots.Slot(slot).IsEmpty()) room.replaced += heldBlocks(slot);
    room.available += room.replaced;
    return room;
}

QString NoRoomText(const SetRoom& room) {
    return QStringLiteral("失败：存储器空间不足，未写入任何文件：文件列表需要%1个存储块，模块可用%2个存储块（超出%3个）")
        .arg(room.needed)
        .arg(room.available)
        .arg(room.Over());
}
