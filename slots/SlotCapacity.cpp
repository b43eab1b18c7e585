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

bool FitsOneModule(const SlotList& slots, QString& why) {
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& file = slots.Slot(number);
        if (!file.IsEmpty() && file.pages > kEmptyModulePages) {
            why = QStringLiteral("文件序号%1的音频文件有%2页，超过空模块可容纳的%3页")
                      .arg(number)
                      .arg(file.pages)
                      .arg(kEmptyModulePages);
            return false;
        }
    }
    const SetRoom room = EmptyModuleRoom(slots);
    if (room.Fits()) return true;
    why = QStringLiteral("文件列表中的%1个文件共占%2块，超过空模块的%3块（每块%4页，每个文件至少占1块）")
              .arg(slots.FilledCount())
              .arg(room.needed)
              .arg(room.available)
              .arg(kPagesPerBlock);
    return false;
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
