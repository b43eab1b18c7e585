#pragma once

#include <QString>

#include "Text.h"

class SlotList;
class Ui;

// The pop-up menu item "导入任意录音文件" with several files chosen: each converted as a single
// one is, in natural order of their names, into the selected slot and those after it. One
// question before filled slots are replaced, one progress, one message at the end saying where
// each went or why it failed; a file that fails leaves its slot as it was. A single file goes
// the single file's way. Returns whether the list changed.
bool ImportRecordingsCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot, const Text& caption);
