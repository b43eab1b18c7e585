#pragma once

#include <QString>
#include <array>

#include "CommandResult.h"

class Ui;

constexpr int kSlotCount = 240;

// One row of the slot list: the image that becomes the module's file of the same number.
struct FileSlot {
    QString path;   // full path as chosen or loaded; empty for an empty slot
    int pages = 0;  // PageCount of the image when it was checked

    bool IsEmpty() const { return path.isEmpty(); }
};

// The 240 slots, numbered 1..240. Path and pages change together.
class SlotList {
public:
    const FileSlot& Slot(int slot) const { return slots_[Index(slot)]; }
    void Fill(int slot, const QString& path, int pages);
    void ClearSlot(int slot);
    void ClearAll();
    // What UpdateFileCount shows: the slots with a path.
    int FilledCount() const;

private:
    static int Index(int slot);
    std::array<FileSlot, kSlotCount> slots_;
};

// Checks the image and fills the slot when it is valid (kGoOn); else a file failure with the
// message to show, the slot left as it was.
CommandResult AssignImageToSlot(SlotList& slots, int slot, const QString& path);

// The pop-up menu commands on the selected slot (0 = none selected: nothing happens).
// Each returns whether the list changed.
bool AddOrModifySlotCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot,
                            const Text& caption);
bool DeleteSingleSlotCommand(SlotList& slots, int slot);
bool DeleteAllSlotsCommand(Ui& ui, SlotList& slots);
