/*
 * Feeds the prompt script parser whole files as byte arrays and checks the rows it reads, or the
 * faults it names with their place. Accepted input covers several encodings, comma and tab as
 * separators, an optional header row and quoted cells; refused input covers one fault at a time
 * and then several together. Parsing is all or nothing: a script with a fault yields no rows, so
 * callers look at Ok() first. The last test goes through a real file to cover reading and its
 * failure.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Gbk.h"
#include "PromptScript.h"
#include "SaidText.h"

namespace {

QByteArray Utf8(const char* text) { return QByteArray(text); }
QByteArray Bom(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }
QByteArray Gbk(const char* text) { return ToGbk(QString::fromUtf8(text)); }
// Copies the UTF-16 units in the machine's own byte order, two bytes each; the mark in front tells
// the parser which order that is. QByteArray makes its own copy, so the result outlives the local
// string.
QByteArray Utf16(const char* text) {
    const QString s = QChar(0xFEFF) + QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// The line counts rows from 1, with the header and blank rows included, while a line break inside
// quotes starts no new row. In the quoted case the header is row 1, the two-line cell is in row 2,
// the blank row is 3, and the next prompt is in row 4.
struct Expected {
    int number;
    const char* name;
    const char* text;
    const char* note;
    const char* id;
    int line;
};

// Without a header the columns are number, name, text, note and identifier, in that order. With
// one, the header's words decide, in English or Chinese. Spaces around a cell and a .bin at the
// end of a name are dropped, so the name is compared as "nine".
TEST(PromptScriptTest, ReadsWhatSpreadsheetsSave) {
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<Expected> rows;
    } cases[] = {
        {"UTF-8, fixed order, CR LF", Utf8("5,欢迎使用,欢迎使用本产品\r\n12,再见,再见\r\n"),
         {{5, "欢迎使用", "欢迎使用本产品", "", "", 1}, {12, "再见", "再见", "", "", 2}}},
        {"UTF-8 with a BOM and an English header in another order",
         Bom("text,Number,name,note,id\n欢迎,1,welcome,慢一点,WELCOME\n"),
         {{1, "welcome", "欢迎", "慢一点", "WELCOME", 2}}},
        {"GBK with a Chinese header", Gbk("文件序号,名称,文本,备注,标识\n3,电量低,电量低，请充电,,LOW_BATTERY\n"),
         {{3, "电量低", "电量低，请充电", "", "LOW_BATTERY", 2}}},
        {"UTF-16 with a BOM, tabs", Utf16("序号\t名称\t内容\n7\t开机\t开机\n"), {{7, "开机", "开机", "", "", 2}}},
        {"tabs, commas inside a cell stay", Utf8("1\ta,b\thello, world\n"), {{1, "a,b", "hello, world", "", "", 1}}},
        {"quoted: commas, line breaks, doubled quotes; rows count as a spreadsheet shows them",
         Utf8("number,name,text\n1,one,\"say \"\"one\"\",\nthen stop\"\n\n2,\"two, too\",two\n"),
         {{1, "one", "say \"one\",\nthen stop", "", "", 2}, {2, "two, too", "two", "", "", 4}}},
        {"blank rows and spaces around cells, a name with .bin", Utf8(",,\n 9 , nine.bin , nine \n,,,\n"),
         {{9, "nine", "nine", "", "", 2}}},
        {"no line end at the end", Utf8("240,last,last"), {{240, "last", "last", "", "", 1}}},
    };
    for (const auto& c : cases) {
        const ScriptResult result = ParsePromptScript(c.bytes);
        ASSERT_TRUE(result.Ok()) << c.what << ": " << Say(ScriptFaultsText(result)).toStdString();
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same count.
        ASSERT_EQ(result.script.rows.size(), c.rows.size()) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const ScriptRow& row = result.script.rows[i];
            const Expected& e = c.rows[i];
            EXPECT_EQ(row.number, e.number) << c.what;
            EXPECT_EQ(row.name, QString::fromUtf8(e.name)) << c.what;
            EXPECT_EQ(row.text, QString::fromUtf8(e.text)) << c.what;
            EXPECT_EQ(row.note, QString::fromUtf8(e.note)) << c.what;
            EXPECT_EQ(row.id, QString::fromUtf8(e.id)) << c.what;
            EXPECT_EQ(row.line, e.line) << c.what;
        }
    }
}

// Rows and columns count from 1, and 0 means there is no cell to point at, as for a missing column
// or an empty script. A column follows the file's own header: number stands third in one case, so
// its fault is at column 3. A repeated number or identifier is reported at its second use. A name
// must work as a Windows file name, which rules out con, and an identifier must not be a C++
// keyword such as int.
TEST(PromptScriptTest, RefusesEachFaultWithItsRowAndColumn) {
    // With .bin this makes 61 bytes for a field of 60.
    const QString longName(57, QLatin1Char('x'));  // 57 + ".bin" is one byte over the name field
    const struct {
        QByteArray bytes;
        const char* kind;
        int row, column;
    } cases[] = {
        {Utf8("1,a,a\n1,b,b\n"), "script-number-twice", 2, 1},
        {Utf8("0,a,a\n"), "script-number-out-of-range", 1, 1},
        {Utf8("241,a,a\n"), "script-number-out-of-range", 1, 1},
        {Utf8("name,text,number\na,a,five\n"), "script-number-not-a-number", 2, 3},
        {Utf8("1.5,a,a\n"), "script-number-not-a-number", 1, 1},
        {Utf8("1,a,  \n"), "script-text-empty", 1, 3},
        {Utf8("1,a\n"), "script-text-empty", 1, 3},
        {Utf8("1,a/b,a\n"), "script-name-not-a-file-name", 1, 2},
        {Utf8("1,,a\n"), "script-name-not-a-file-name", 1, 2},
        {Utf8("1,what?,a\n"), "script-name-not-a-file-name", 1, 2},
        {Utf8("1,con,a\n"), "script-name-not-a-file-name", 1, 2},
        {Utf8("1,\"a\tb\",a\n"), "script-name-not-a-file-name", 1, 2},
        {Utf8("1,\xF0\x9F\x94\x94,a\n"), "script-name-not-a-file-name", 1, 2},  // no GBK for it
        {QByteArray("1,") + longName.toLatin1() + ",a\n", "script-name-not-a-file-name", 1, 2},
        {Utf8("1,a,a,,9lives\n"), "script-id-not-an-identifier", 1, 5},
        {Utf8("1,a,a,,int\n"), "script-id-not-an-identifier", 1, 5},
        {Utf8("1,a,a,,X\n2,b,b,,X\n"), "script-id-twice", 2, 5},
        {Utf8("1,a,\"open\n2,b,b\n"), "script-quote-unclosed", 1, 3},
        {Utf8("number,text\n1,a\n"), "script-column-missing", 1, 0},
        {Utf8("\n,,\n"), "script-empty", 0, 0},
    };
    for (const auto& c : cases) {
        const ScriptResult result = ParsePromptScript(c.bytes);
        // Exactly one fault: an error must not bring others in its wake, such as an unclosed quote
        // that swallows the next row.
        ASSERT_EQ(result.faults.size(), 1u) << c.bytes.toStdString();
        EXPECT_TRUE(result.script.rows.empty());
        const ScriptFault& fault = result.faults.front();
        EXPECT_STREQ(ScriptFaultText(fault).KindName(), c.kind) << c.bytes.toStdString();
        EXPECT_EQ(fault.row, c.row) << c.bytes.toStdString();
        EXPECT_EQ(fault.column, c.column) << c.bytes.toStdString();
    }
    // 56 + ".bin" fits exactly.
    EXPECT_TRUE(ParsePromptScript(QByteArray("1,") + QByteArray(56, 'x') + ",a\n").Ok());
}

TEST(PromptScriptTest, NamesEveryFaultInOneMessage) {
    const ScriptResult result = ParsePromptScript(Utf8("文件序号,名称,文本\n1,a,a\n1,b,\n300,c/d,c\n"));
    // The header is row 1. Row 3 repeats the number of row 2 and has no text, and row 4 has both a
    // number and a name that are refused, so a second fault in the same row is still reported.
    ASSERT_EQ(result.faults.size(), 4u);
    const Text message = ScriptFaultsText(result);
    EXPECT_STREQ(message.KindName(), "script-number-twice");
    const QStringList lines = Say(message).split(QLatin1Char('\n'));
    // A heading and one line for each of the four faults. The message as a whole takes the kind of
    // the first fault.
    ASSERT_EQ(lines.size(), 5) << Say(message).toStdString();
    EXPECT_TRUE(lines[1].contains(QLatin1String("3")) && lines[1].contains(QLatin1String("2")));
    EXPECT_TRUE(HasCjk(lines[2]));  // said in the tests' language
    EXPECT_EQ(result.faults[0].kind, ScriptFaultKind::kNumberTwice);
    EXPECT_EQ(result.faults[0].otherRow, 2);
    EXPECT_EQ(result.faults[1].kind, ScriptFaultKind::kTextEmpty);
    EXPECT_EQ(result.faults[2].kind, ScriptFaultKind::kNumberOutOfRange);
    EXPECT_EQ(result.faults[3].kind, ScriptFaultKind::kNameNotAFileName);
}

TEST(PromptScriptTest, ReadsAFileOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.csv"));
    ScriptResult missing = ReadPromptScript(path);
    ASSERT_EQ(missing.faults.size(), 1u);
    EXPECT_STREQ(ScriptFaultsText(missing).KindName(), "script-unreadable");
    EXPECT_TRUE(Say(ScriptFaultsText(missing)).contains(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Gbk("1,你好,你好\n"));
    // Closing writes out the buffered bytes, so the parser that opens the file next finds them.
    file.close();
    const ScriptResult read = ReadPromptScript(path);
    ASSERT_TRUE(read.Ok());
    ASSERT_NE(read.script.Find(1), nullptr);
    EXPECT_EQ(ScriptImageName(*read.script.Find(1)), QString::fromUtf8("你好.bin"));
    EXPECT_EQ(read.script.Find(2), nullptr);
}

}  // namespace
