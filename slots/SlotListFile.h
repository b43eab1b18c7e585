#pragma once

#include <QString>

#include "Text.h"

class SlotList;
class Ui;

// The list file: section Files, keys File1..File240 holding the slot paths, GBK, CR LF.

// Why a list file could not be saved or read.
enum class SlotListErrorKind {
    kNone,
    kPathNotStorable,  // path: a slot's image path the file cannot hold as it is
    kSaveFailed,       // path: the list file, left as it was
    kReadFailed,       // path: the list file, missing, unreadable or no file
    kNoList,           // path: the list file, which holds no slot key at all
};

struct SlotListError {
    SlotListErrorKind kind = SlotListErrorKind::kNone;
    QString path{};
    QString detail{};  // the file's own reason, for logs and JSON

    bool Failed() const { return kind != SlotListErrorKind::kNone; }
};

// The user's text for an error.
Text SlotListErrorText(const SlotListError& error);

// Writes the 240 keys into the file, keeping whatever else it holds. On an error nothing is
// saved and the old file stays as it was.
SlotListError SaveSlotList(const SlotList& slots, const QString& path);

// A path in the file that is relative is taken from the file's own folder, backslashes as
// separators; the slots hold every path full and clean, so a list saved again holds full paths.
// A path that is absolute on Windows (C:\..., C:/..., \\server\..., \...) is kept as written.

// Fills the slots with the file's paths, images unchecked (a file that does not exist is an
// empty list), so that a save keeps them.
SlotListError ReadSlotPaths(SlotList& slots, const QString& path);

// Empties every slot and fills it again from the file, checking each image; shows one message
// per slot whose image fails, in slot order. True when the file was read and every image is valid.
bool LoadSlotList(Ui& ui, SlotList& slots, const QString& path);

// The pop-up menu commands "保存文件列表" and "读取文件列表". Load returns whether it ran.
void SaveSlotListCommand(Ui& ui, const SlotList& slots, const QString& appDir, const Text& caption);
bool LoadSlotListCommand(Ui& ui, SlotList& slots, const QString& appDir, const Text& caption);
