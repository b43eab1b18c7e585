#pragma once

#include <QString>

#include "RecordingImport.h"
#include "Text.h"

class SlotList;
class Ui;

// How the window imports any recording, as the user set it for this run; saved nowhere.
struct RecordingImportSettings {
    RecordingOptions options = WindowRecordingOptions();
    QString folder;  // where the dialog opens; empty: wave/ of the start-up folder
};

// The pop-up menu item "导入任意录音文件" with several files chosen: each converted as a single
// one is, in natural order of their names, into the selected slot and those after it. One
// question before filled slots are replaced, one progress, one message at the end saying where
// each went, with its level and trim, or why it failed; a file that fails leaves its slot as it
// was. A single file goes the single file's way. The dialog opens where the last one was chosen.
// Returns whether the list changed.
bool ImportRecordingsCommand(Ui& ui, SlotList& slots, const QString& appDir, int slot, const Text& caption,
                             RecordingImportSettings& settings);
