#pragma once

#include <functional>

#include "AudioImage.h"
#include "Text.h"

class SlotList;

// The module stores a file in whole blocks of 64 KiB: 256 pages each.
constexpr int kModuleBlockSize = 65536;
constexpr int kPagesPerBlock = kModuleBlockSize / kPageSize;
// An empty module holds 254 blocks: fewer pages than an image may have.
constexpr int kEmptyModuleBlocks = 254;
constexpr int kEmptyModulePages = kEmptyModuleBlocks * kPagesPerBlock;  // 65,024

// Blocks a file of `pages` takes in the module: whole blocks, at least one.
constexpr int BlocksFor(int pages) {
    return pages <= kPagesPerBlock ? 1 : (pages + kPagesPerBlock - 1) / kPagesPerBlock;
}

// The blocks every filled slot of the list takes together.
int SetBlocks(const SlotList& slots);

// A set against the room it has: an empty module's 254 blocks, or what a module has free plus
// the blocks of the files the set would replace.
struct SetRoom {
    int needed = 0;     // blocks the set takes
    int available = 0;  // blocks it may use
    int replaced = 0;   // of those, the blocks of the module's files the set replaces

    bool Fits() const { return needed <= available; }
    int Over() const { return needed > available ? needed - available : 0; }
};

// The set against an empty module.
SetRoom EmptyModuleRoom(const SlotList& slots);

// Whether the set fits one empty module: each file within its pages, and all within its blocks.
// False with the numbers in `why`.
bool FitsOneModule(const SlotList& slots, Text& why);

// The set against a module with `freeBlocks` free whose file `number` takes heldBlocks(number)
// blocks (0 when it holds none); only the numbers of the set's filled slots are asked.
SetRoom ModuleRoom(const SlotList& slots, int freeBlocks, const std::function<int(int)>& heldBlocks);

// The refusal of a download whose set does not fit: both numbers. Alone, and after the
// caption of the download it refuses.
Text NoRoomText(const SetRoom& room);
Text NoRoomRefusal(const SetRoom& room);
