#pragma once

#include <QString>

class SlotList;
class Ui;

// The list file: section Files, keys File1..File240 holding the slot paths, GBK, CR LF.

// Writes the 240 keys into the file, keeping whatever else it holds. Returns the message to
// show when nothing could be saved (the old file then stays as it was), else nothing.
QString SaveSlotList(const SlotList& slots, const QString& path);

// Fills the slots with the file's paths as they stand, images unchecked (a file that does not
// exist is an empty list), so that a save keeps them. Returns the message when the file cannot
// be read, else nothing.
QString ReadSlotPaths(SlotList& slots, const QString& path);

// Empties every slot and fills it again from the file, checking each image; shows one message
// per slot whose image fails, in slot order. True when the file was read and every image is valid.
bool LoadSlotList(Ui& ui, SlotList& slots, const QString& path);

// The pop-up menu commands "保存文件列表" and "读取文件列表". Load returns whether it ran.
void SaveSlotListCommand(Ui& ui, const SlotList& slots, const QString& appDir,
                         const QString& caption);
bool LoadSlotListCommand(Ui& ui, SlotList& slots, const QString& appDir, const QString& caption);
