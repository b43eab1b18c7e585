/*
 * Holds the slots' rows and carries out the commands that change them. An added file goes from the
 * dialog to AssignImageToSlot, which checks the image before Fill stores its path and page count,
 * so a refused image leaves the old row alone. The bool results tell the caller whether the list
 * changed.
 */
#include "SlotList.h"

#include <QtGlobal>

#include "AudioImage.h"
#include "Ui.h"

int SlotList::Index(int slot) {
    Q_ASSERT(slot >= 1 && slot <= kSlotCount);
    // Slot 1 is element 0 and slot 240 is element 239. Release builds drop the assert, so callers
    // must keep to the range.
    return slot - 1;
}

void SlotList::Fill(int slot, const QString& path, int pages) {
    FileSlot& s = slots_[Index(slot)];
    s.path = path;
    s.pages = pages;
}

void SlotList::ClearSlot(int slot) {
    slots_[Index(slot)] = FileSlot{};
}

void SlotList::ClearAll() {
    slots_.fill(FileSlot{});
}

int SlotList::FilledCount() const {
    int count = 0;
    for (const FileSlot& s : slots_) count += s.IsEmpty() ? 0 : 1;
    return count;
}

CommandResult AssignImageToSlot(SlotList& slots, int slot, const QString& path) {
    const AudioImageCheck check = CheckAudioImage(path);
    if (check.result != ImageCheck::Valid) return {CommandOutcome::kFileFailure, ImageCheckMessage(check, path)};
    slots.Fill(slot, path, check.pages);
    return {};
}

bool AddOrModifySlotCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                            const Text& caption) {
    // No row is selected: 0 must stop here, since Index would turn it into -1.
    if (slot == 0) return false;
    const QString path = ui.ChooseOpenFile({TextOf("SlotList", "%1: file number %2").Arg(caption).Arg(slot),
                                            appDir + QStringLiteral("bin"),
                                            TextOf("SlotList", "Images (*.bin)|*.bin"), QString()});
    if (path.isEmpty()) return false;
    const CommandResult assigned = AssignImageToSlot(slots, slot, path);
    if (!assigned.GoesOn()) ui.ShowMessage(assigned.text);
    return assigned.GoesOn();
}

bool DeleteSingleSlotCommand(SlotList& slots, int slot) {
    if (slot == 0) return false;
    slots.ClearSlot(slot);
    return true;
}

bool DeleteAllSlotsCommand(Ui& ui, SlotList& slots) {
    if (!ui.AskOkCancel(TextOf("SlotList", "Remove every file from the slot list?"))) return false;
    slots.ClearAll();
    return true;
}
