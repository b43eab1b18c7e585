#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "Text.h"

// The script of a prompt set: a table, one row a prompt, as a spreadsheet saves it (CSV or
// tab-separated; UTF-8 with or without a BOM, UTF-16 with a BOM, or GBK). Columns: number
// (1..240), name (the image's name), text, and optionally a note for the speaker and an id (a C
// identifier for the firmware's header). A first row naming the columns sets their order;
// without one they are number, name, text, note, id.

struct ScriptRow {
    int number = 0;   // the file number, 1..240
    QString name{};   // the image's name, trimmed, without ".bin"
    QString text{};   // what is said
    QString note{};   // for the speaker; may be empty
    QString id{};     // a C identifier; may be empty
    int line = 0;     // the row as the spreadsheet shows it (1 is the first row, header or not)
};

struct PromptScript {
    std::vector<ScriptRow> rows;  // in the file's order

    const ScriptRow* Find(int number) const;  // nullptr when no row has the number
};

// Why a script, or one of its cells, cannot be used.
enum class ScriptFaultKind {
    kUnreadable,         // the file cannot be read
    kEmpty,              // no row of prompts
    kColumnMissing,      // the header lacks a column every row needs (column: 0)
    kQuoteUnclosed,      // a quoted field runs to the end of the file
    kNumberNotANumber,   // value: the cell
    kNumberOutOfRange,   // value: the cell
    kNumberTwice,        // value: the number; otherRow: the row that has it first
    kTextEmpty,
    kNameNotAFileName,   // value: the cell
    kIdNotAnIdentifier,  // value: the cell
    kIdTwice,            // value: the id; otherRow: the row that has it first
};

struct ScriptFault {
    ScriptFaultKind kind = ScriptFaultKind::kUnreadable;
    int row = 0;       // as the spreadsheet shows it; 0 for the file as a whole
    int column = 0;    // 1 is the first column; 0 for the row or the file as a whole
    QString value{};   // the cell, or for a missing column its name
    int otherRow = 0;  // for a value twice: the row that holds it first
};

struct ScriptResult {
    PromptScript script{};             // empty when there is a fault
    std::vector<ScriptFault> faults{};  // every fault, in row and column order
    QString path{};
    QString detail{};  // the system's own words for an unreadable file

    bool Ok() const { return faults.empty(); }
};

// Reads and checks the whole script; on any fault the result holds every fault and no rows.
ScriptResult ReadPromptScript(const QString& path);
// The same on the file's bytes.
ScriptResult ParsePromptScript(const QByteArray& bytes);

// The image file name for a row: its name + ".bin".
QString ScriptImageName(const ScriptRow& row);

// One fault's text, with its kind (script-number-twice, ...).
Text ScriptFaultText(const ScriptFault& fault);
// Every fault in one message: a line naming the file, then a line a fault. Its kind is the
// first fault's.
Text ScriptFaultsText(const ScriptResult& result);
