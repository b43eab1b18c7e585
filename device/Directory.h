#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "AudioImage.h"
#include "DeviceCommand.h"
#include "SlotList.h"

class Ui;

// The module's directory as ListUart shows it: row n stands for file number n (1..kSlotCount)
// and holds a file when it has a name.
constexpr int kDirectoryRefreshRows = 64;     // the label and the window are served this often
constexpr int kDirAnswerLength = 70;          // status, the 64 header bytes

// One CMD_READ_DIR answer that names a file.
struct DirectoryEntry {
    QByteArray name;          // the NameLength bytes of ImageName, GBK, exactly as stored
    uint32_t dataLength = 0;  // 24 bits
};

// Pages the stored image fills: its 64-byte header and its data, rounded up to whole pages.
int DirectoryPages(uint32_t dataLength);

// One row of ListUart beyond its number: empty, or a name and a page count.
struct DirectoryRow {
    QByteArray name;  // GBK bytes as received; empty when the number holds no file
    int pages = 0;

    bool IsEmpty() const { return name.isEmpty(); }
    QString NameText() const;   // the name decoded for display, nothing trimmed
    QString PagesText() const;  // decimal, or empty text for an empty row
};

class Directory {
public:
    const DirectoryRow& Row(int number) const { return rows_.at(Index(number)); }
    void Set(int number, const DirectoryEntry& entry);
    void Clear(int number) { rows_.at(Index(number)) = DirectoryRow(); }
    void ClearAll() { rows_.fill(DirectoryRow()); }
    // The rows that hold a file now.
    int FileCount() const;
    // What LabelUartCount shows: the rows that held a file when a command last counted them
    // (the end of a directory read, a delete), not the rows filled so far by a read in progress.
    int ShownCount() const { return shownCount_; }
    void Recount() { shownCount_ = FileCount(); }

private:
    static int Index(int number) { return number - 1; }
    std::array<DirectoryRow, kSlotCount> rows_;
    int shownCount_ = 0;
};

// Puts the directory on screen (the rows and ShownCount); the commands call it before they
// serve the window and before their final message.
using ShowDirectory = std::function<void(const Directory&)>;

struct DirEntryResult {
    enum Outcome { kCommFailure, kNoEntry, kEntry };
    Outcome outcome = kCommFailure;
    DirectoryEntry entry;  // when kEntry
};

// One CMD_READ_DIR exchange in CommandFrame on the open port.
DirEntryResult DeviceReadDirEntry(Uart& uart, int number);

namespace DirectoryText {
// After the caption.
inline const Text kQuestion = TextOf("Directory", "%1: the module's files will be shown in the list. Continue?");
}

// BtnUartInfoClick: after the question, reads the entries of numbers 1..240 into `directory`
// with the window disabled. A communication failure keeps the rows read so far. Nothing
// changes on Cancel (kNothing) or when the port cannot be opened.
CommandResult ReadDirectoryCommand(Ui& ui, Uart& uart, Directory& directory,
                                   const DeviceCommand& command, const ShowDirectory& show = nullptr);
