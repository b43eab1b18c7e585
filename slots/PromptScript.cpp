/*
 * Turns the bytes of a spreadsheet table into checked prompt rows, or into a list of faults.
 * ReadPromptScript loads the file and hands it to ParsePromptScript, which decodes it, splits it
 * into records, finds the columns and then checks row by row. All the steps append to the same
 * fault list; a fault in the quoting or the header stops the work before rows are checked, since
 * their cells could not be relied on. One fault anywhere empties the script, so a caller gets
 * either all rows or none. The last functions turn faults into messages.
 */
#include "PromptScript.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <array>
#include <optional>

#include "AudioImage.h"
#include "Gbk.h"
#include "SlotList.h"

namespace {

// The order matters in two other places: the lists in ColumnNames and the fixed columns 0 to 4 in
// ReadHeader follow it. kColumnCount must stay last, as it sizes the arrays.
enum Column { kNumber, kName, kText, kNote, kId, kColumnCount };

// A row's cells as the file holds them.
struct Record {
    // Counted from 1 over all records, blank ones included, so that it matches the row the
    // spreadsheet shows.
    int row = 0;
    QStringList cells;
};

// The names a header may give each column, compared case-insensitively. The Chinese names are
// written as escapes: 文件序号 序号 编号, 名称 文件名, 文本 内容, 备注, 标识.
const std::array<std::vector<QString>, kColumnCount>& ColumnNames() {
    // The first name in each list is also the one ReadHeader reports when a needed column is
    // missing.
    static const std::array<std::vector<QString>, kColumnCount> names{{
        {QStringLiteral("number"), QStringLiteral("no"), QStringLiteral("#"),
         QString::fromUtf16(u"\u6587\u4ef6\u5e8f\u53f7"), QString::fromUtf16(u"\u5e8f\u53f7"),
         QString::fromUtf16(u"\u7f16\u53f7")},
        {QStringLiteral("name"), QString::fromUtf16(u"\u540d\u79f0"), QString::fromUtf16(u"\u6587\u4ef6\u540d")},
        {QStringLiteral("text"), QString::fromUtf16(u"\u6587\u672c"), QString::fromUtf16(u"\u5185\u5bb9")},
        {QStringLiteral("note"), QString::fromUtf16(u"\u5907\u6ce8")},
        {QStringLiteral("id"), QString::fromUtf16(u"\u6807\u8bc6")},
    }};
    return names;
}

std::optional<Column> ColumnNamed(const QString& cell) {
    const QString name = cell.trimmed();
    for (int column = 0; column < kColumnCount; ++column)
        for (const QString& known : ColumnNames()[column])
            if (name.compare(known, Qt::CaseInsensitive) == 0) return static_cast<Column>(column);
    return std::nullopt;
}

// A spreadsheet's bytes as text: a BOM says the encoding; without one, valid UTF-8 is UTF-8 and
// anything else is what a Chinese Windows spreadsheet writes, GBK.
QString Decode(const QByteArray& bytes) {
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        QString text = decoder(bytes);
        // A mark left at the front would become part of the first cell, and a header such as
        // "number" would no longer be recognised.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    // Asked only after the text was made: the decoder works when its result is converted to a
    // QString, and before that it has no error to tell.
    if (!utf8.hasError()) return text;
    return FromGbk(bytes);
}

// The separator the first line uses outside quotes: a tab unless commas outnumber the tabs.
QChar Separator(const QString& text) {
    int commas = 0, tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so changes nothing. Inside quotes a line break
        // does not end the count, because the first row goes on there.
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) break;
        else if (!quoted && c == QLatin1Char(',')) ++commas;
        else if (!quoted && c == QLatin1Char('\t')) ++tabs;
    }
    // One tab and one comma, as in a tab-separated row whose text holds a comma, give a tab. With
    // neither, as in a table of one column, the result is a comma.
    return tabs > 0 && tabs >= commas ? QLatin1Char('\t') : QLatin1Char(',');
}

// Splits the text into rows of cells: quoted cells may hold separators, line breaks and doubled
// quotes. A quote left open is a fault of the row where it opened.
std::vector<Record> Split(const QString& text, std::vector<ScriptFault>& faults) {
    // Walks the text once with two flags: quoted while inside quotes, wasQuoted once the current
    // cell has had its quoted part. For example, the cell "a,""b""" is read as a,"b": the comma is
    // kept, each doubled quote gives one, and the last quote closes the cell.
    const QChar separator = Separator(text);
    std::vector<Record> records;
    Record record{1, {}};
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    int quoteRow = 0;
    // A line break inside quotes stays in its cell: the row is the spreadsheet's, not the line.
    auto endRecord = [&]() {
        record.cells << cell;
        const int next = record.row + 1;
        records.push_back(std::move(record));
        record = Record{next, {}};
        cell.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && !wasQuoted && cell.trimmed().isEmpty()) {
            // A quote opens a cell only when nothing but blanks came before it, and those blanks
            // are dropped. Anywhere else it is an ordinary character: 5" pipe keeps its quote, and
            // so does a second quoted part after the first has closed.
            quoted = wasQuoted = true;
            quoteRow = record.row;
            cell.clear();
        } else if (c == separator) {
            record.cells << cell;
            cell.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one row end; taken as two it would add an empty record after each
            // row and put the row numbers out. A lone CR or LF ends a row as well.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            endRecord();
        } else {
            cell += c;
        }
    }
    // Must come before endRecord, which empties the record. The open cell is not in the list yet,
    // hence the + 1: a quote opened after two finished cells is in column 3.
    if (quoted)
        faults.push_back({ScriptFaultKind::kQuoteUnclosed, quoteRow, static_cast<int>(record.cells.size()) + 1});
    // Closes a last row that has no line break. After a final line break both are empty, so no
    // extra record appears.
    if (!cell.isEmpty() || !record.cells.isEmpty()) endRecord();
    return records;
}

// A row of bare separators such as ",,," is blank too. ParsePromptScript passes over such rows
// before the header and between prompts.
bool Blank(const Record& record) {
    for (const QString& cell : record.cells)
        if (!cell.trimmed().isEmpty()) return false;
    return true;
}

// Windows keeps these names for devices in every folder, with any extension.
bool ReservedName(const QString& name) {
    // The name must end or go on with a dot after the device word: "CON" and "con.txt" match,
    // "console" and "com10" do not.
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

// Whether the name can be an image's file name on Windows and Linux and fit the image's name
// field in GBK.
bool UsableName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.endsWith(QLatin1Char('.')) || ReservedName(name)) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c)) return false;
    bool exact = false;
    // The limit is on GBK bytes, not characters, and includes the extension: three Chinese
    // characters take 6 bytes and ".bin" 4, together 10.
    const QByteArray gbk = ToGbk(name + QStringLiteral(".bin"), &exact);
    return exact && gbk.size() <= kImageNameMax;
}

// A name a C or C++ header can #define: no keyword of either language, nor "defined".
bool Identifier(const QString& id) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The pieces are joined before the split, so each one but the last needs its closing blank, or
    // two keywords would merge into one. The comparison minds case: "int" is refused, "Int" is
    // allowed.
    static const QStringList keywords = QStringLiteral(
        "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
        "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
        "co_return co_yield decltype default defined delete do double dynamic_cast else enum explicit "
        "export extern false float for friend goto if inline int long mutable namespace new noexcept not "
        "not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires "
        "restrict return short signed sizeof static static_assert static_cast struct switch template this "
        "thread_local throw true try typedef typeid typename union unsigned using virtual void volatile "
        "wchar_t while xor xor_eq _Alignas _Alignof _Atomic _Bool _Complex _Generic _Imaginary _Noreturn "
        "_Static_assert _Thread_local").split(QLatin1Char(' '));
    return identifier.match(id).hasMatch() && !keywords.contains(id);
}

// Takes off one extension in any case, then the blanks before it: "Hello .BIN" gives "Hello",
// while "a.bin.bin" gives "a.bin". ScriptImageName puts ".bin" back.
QString StripBin(QString name) {
    if (name.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive)) name.chop(4);
    return name.trimmed();
}

// Checks rows in file order and remembers the row where each number and id first stood, so one
// checker has to serve the whole script. It holds references to the columns and the fault list,
// and both must outlive it.
class RowChecker {
public:
    RowChecker(const std::array<int, kColumnCount>& columns, std::vector<ScriptFault>& faults)
        : columns_(columns), faults_(faults) {}

    void Check(const Record& record, PromptScript& script) {
        ScriptRow row;
        row.line = record.row;
        // Later compared with the new count, so a row goes through all its checks and reports each
        // problem, yet is added only when it caused none.
        const int faultsBefore = static_cast<int>(faults_.size());
        const QString number = Cell(record, kNumber);
        bool isNumber = false;
        // Base 10 reads "007" as 7; "1.0", "0x10" and an empty cell are not numbers.
        row.number = number.toInt(&isNumber, 10);
        if (!isNumber) {
            Fault(ScriptFaultKind::kNumberNotANumber, record, kNumber, number);
        } else if (row.number < 1 || row.number > kSlotCount) {
            Fault(ScriptFaultKind::kNumberOutOfRange, record, kNumber, number);
        } else if (const auto first = numberRows_.constFind(row.number); first != numberRows_.constEnd()) {
            // The first row stays in the map. If rows 2, 5 and 9 all have number 7, both 5 and 9
            // are reported against row 2.
            Fault(ScriptFaultKind::kNumberTwice, record, kNumber, number, *first);
        } else {
            // Recorded even when the rest of the row is faulty, so a later row with this number is
            // still reported.
            numberRows_.insert(row.number, record.row);
        }
        row.name = StripBin(Cell(record, kName));
        // The name is tested without its extension, but the fault quotes the cell as it was typed,
        // so it can be found in the spreadsheet.
        if (!UsableName(row.name)) Fault(ScriptFaultKind::kNameNotAFileName, record, kName, Cell(record, kName));
        row.text = Cell(record, kText);
        if (row.text.isEmpty()) Fault(ScriptFaultKind::kTextEmpty, record, kText, QString());
        row.note = Cell(record, kNote);
        row.id = Cell(record, kId);
        // The id is optional, so an empty one is neither checked nor remembered. Ids that differ
        // only in case count as different, as they do in C.
        if (!row.id.isEmpty()) {
            if (!Identifier(row.id))
                Fault(ScriptFaultKind::kIdNotAnIdentifier, record, kId, row.id);
            else if (const auto first = idRows_.constFind(row.id); first != idRows_.constEnd())
                Fault(ScriptFaultKind::kIdTwice, record, kId, row.id, *first);
            else
                idRows_.insert(row.id, record.row);
        }
        if (static_cast<int>(faults_.size()) == faultsBefore) script.rows.push_back(row);
    }

private:
    QString Cell(const Record& record, Column column) const {
        // The index is -1 for a column the header does not name, and a row may have fewer cells
        // than the header. Both read as empty, so a missing note or id passes while a missing text
        // is a fault.
        const int index = columns_[column];
        return index >= 0 && index < record.cells.size() ? record.cells[index].trimmed() : QString();
    }
    void Fault(ScriptFaultKind kind, const Record& record, Column column, const QString& value, int otherRow = 0) {
        // Columns are held from 0 and reported from 1. Check never gets here with a column of -1:
        // the needed ones are present by then, and an absent id reads as empty and is not tested.
        faults_.push_back({kind, record.row, columns_[column] + 1, value, otherRow});
    }

    const std::array<int, kColumnCount>& columns_;
    std::vector<ScriptFault>& faults_;
    QHash<int, int> numberRows_;
    QHash<QString, int> idRows_;
};

// The header's columns, or the fixed order when the first row names none.
bool ReadHeader(const Record& first, std::array<int, kColumnCount>& columns, std::vector<ScriptFault>& faults) {
    // One known name in any cell makes the row a header. "id,text,no,name" then gives number 2,
    // name 3, text 1, note -1 and id 0. Unknown names are ignored, and of two columns with the
    // same name the left one counts.
    columns = {0, 1, 2, 3, 4};
    bool header = false;
    for (const QString& cell : first.cells) header = header || ColumnNamed(cell).has_value();
    // The caller then keeps this row and checks it as the first prompt.
    if (!header) return false;
    columns.fill(-1);
    for (int index = 0; index < first.cells.size(); ++index)
        if (const auto column = ColumnNamed(first.cells[index]); column && columns[*column] < 0)
            columns[*column] = index;
    for (const Column needed : {kNumber, kName, kText})
        if (columns[needed] < 0)
            faults.push_back({ScriptFaultKind::kColumnMissing, first.row, 0, ColumnNames()[needed].front()});
    return true;
}

}  // namespace

const ScriptRow* PromptScript::Find(int number) const {
    // The pointer goes into rows, so it is good only until that vector changes.
    for (const ScriptRow& row : rows)
        if (row.number == number) return &row;
    return nullptr;
}

ScriptResult ParsePromptScript(const QByteArray& bytes) {
    ScriptResult result;
    const std::vector<Record> records = Split(Decode(bytes), result.faults);
    auto first = records.begin();
    while (first != records.end() && Blank(*first)) ++first;
    std::array<int, kColumnCount> columns{};
    if (first != records.end() && ReadHeader(*first, columns, result.faults)) ++first;
    // Without this test a needed column could still be -1, and every row would add faults that
    // only repeat the header's.
    if (result.faults.empty()) {
        RowChecker checker(columns, result.faults);
        for (auto record = first; record != records.end(); ++record)
            if (!Blank(*record)) checker.Check(*record, result.script);
        // Reached by an empty file, or by a header with nothing below it.
        if (result.script.rows.empty() && result.faults.empty())
            result.faults.push_back({ScriptFaultKind::kEmpty, 0, 0, QString()});
    }
    // Rows that passed before the first fault are dropped here as well.
    if (!result.faults.empty()) result.script = PromptScript{};
    return result;
}

ScriptResult ReadPromptScript(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ScriptResult result;
        result.path = path;
        result.detail = file.errorString();
        result.faults.push_back({ScriptFaultKind::kUnreadable, 0, 0, QString()});
        return result;
    }
    ScriptResult result = ParsePromptScript(file.readAll());
    // The parser sees only bytes, so the path for the message is added afterwards.
    result.path = path;
    return result;
}

QString ScriptImageName(const ScriptRow& row) { return row.name + QStringLiteral(".bin"); }

Text ScriptFaultText(const ScriptFault& fault) {
    // There is no default, so a compiler can warn when a new kind has no case. The return after
    // the switch serves only values outside the enum.
    switch (fault.kind) {
    case ScriptFaultKind::kUnreadable:
        return TextOf("PromptScript", "The file cannot be read.").Kind("script-unreadable");
    case ScriptFaultKind::kEmpty:
        return TextOf("PromptScript", "It holds no prompt.").Kind("script-empty");
    case ScriptFaultKind::kColumnMissing:
        return TextOf("PromptScript", "Row %1: the header has no column \"%2\".")
            .Arg(fault.row)
            .Arg(fault.value)
            .Kind("script-column-missing");
    case ScriptFaultKind::kQuoteUnclosed:
        return TextOf("PromptScript", "Row %1, column %2: a quote is opened and never closed.")
            .Arg(fault.row)
            .Arg(fault.column)
            .Kind("script-quote-unclosed");
    case ScriptFaultKind::kNumberNotANumber:
        return TextOf("PromptScript", "Row %1, column %2: the number is not a number: \"%3\"")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Kind("script-number-not-a-number");
    case ScriptFaultKind::kNumberOutOfRange:
        // The upper bound is written out here, while the check takes it from kSlotCount: a change
        // to that constant needs a change to this text.
        return TextOf("PromptScript", "Row %1, column %2: the number is not between 1 and 240: %3")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Kind("script-number-out-of-range");
    case ScriptFaultKind::kNumberTwice:
        return TextOf("PromptScript", "Row %1, column %2: number %3 is already in row %4.")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Arg(fault.otherRow)
            .Kind("script-number-twice");
    case ScriptFaultKind::kTextEmpty:
        return TextOf("PromptScript", "Row %1, column %2: the text is empty.")
            .Arg(fault.row)
            .Arg(fault.column)
            .Kind("script-text-empty");
    case ScriptFaultKind::kNameNotAFileName:
        return TextOf("PromptScript",
                      "Row %1, column %2: the name cannot be a file name (empty, a character such as / \\ : * ? \" < > |, "
                      "a character GBK lacks, or longer than an image's name): \"%3\"")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Kind("script-name-not-a-file-name");
    case ScriptFaultKind::kIdNotAnIdentifier:
        return TextOf("PromptScript",
                      "Row %1, column %2: the id is not a C identifier (letters, digits and _, not first a digit, not a keyword of C or C++): \"%3\"")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Kind("script-id-not-an-identifier");
    case ScriptFaultKind::kIdTwice:
        return TextOf("PromptScript", "Row %1, column %2: id %3 is already in row %4.")
            .Arg(fault.row)
            .Arg(fault.column)
            .Arg(fault.value)
            .Arg(fault.otherRow)
            .Kind("script-id-twice");
    }
    return Text();
}

Text ScriptFaultsText(const ScriptResult& result) {
    std::vector<Text> lines;
    lines.push_back(result.detail.isEmpty()
                        ? TextOf("PromptScript", "The script cannot be used: %1").Arg(result.path)
                        : TextOf("PromptScript", "The script cannot be used: %1: %2").Arg(result.path).Arg(result.detail));
    for (const ScriptFault& fault : result.faults) lines.push_back(ScriptFaultText(fault));
    return Text::Lines(std::move(lines));
}
