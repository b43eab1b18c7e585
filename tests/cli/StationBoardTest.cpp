// The station's terminal board: what stays on screen, and rows that fit the terminal.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "SaidText.h"
#include "StationBoard.h"

namespace {

// Everything written so far.
QString Written(FILE* out) {
    std::fflush(out);
    std::rewind(out);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes.append(buffer, static_cast<qsizetype>(n));
    return QString::fromUtf8(bytes);
}

QStringList Rows(QString text) {
    text.remove(QRegularExpression("\x1b\\[[0-9;]*[A-Za-z]")).remove('\r');
    QStringList rows = text.split('\n');
    rows.removeAll(QString());
    return rows;
}

// The rows of the last drawing (from its move up, or from the top of the screen), escapes taken out.
QStringList LastDrawing(FILE* out) {
    QString text = Written(out);
    const qsizetype last = text.lastIndexOf(QRegularExpression("\x1b\\[(?:[0-9]+A|H)"));
    if (last >= 0) text = text.mid(last);
    return Rows(text);
}

// Columns a row takes: the board's Chinese is two columns a character.
int Columns(const QString& row) {
    int columns = 0;
    for (const QChar c : row) columns += c.unicode() >= 0x2E80 ? 2 : 1;
    return columns;
}

TEST(StationBoardTest, AFailStaysAndItsReasonWrapsWithinTheTerminal) {
    FILE* out = std::tmpfile();  // no terminal: 80 columns
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kTerminal, {"COM*"}, {}, {}, {}, out);
    board.PortFound("COM1");
    ModuleRecord record;
    record.port = "COM1";
    record.message = QString("下载全部文件通信失败！").repeated(6);  // 132 columns
    board.Finished(record, {0, 1, 0});
    board.Waiting("COM1");  // the module went: the FAIL is still what the operator reads
    const QStringList rows = LastDrawing(out);
    ASSERT_GE(rows.size(), 3) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[1].startsWith("COM1  失败 下载全部文件通信失败！")) << rows[1].toStdString();
    QString shown;
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_LT(Columns(rows[i]), 80) << rows[i].toStdString();
        shown += rows[i].mid(6);  // under the port's label
    }
    EXPECT_EQ(shown, "失败 " + Say(record.message));  // whole, not cut
    board.Writing("COM1", 0);  // the next module starts
    EXPECT_TRUE(LastDrawing(out).value(1).startsWith("COM1  写入 0%"));
    std::fclose(out);
}

// With more ports than rows the counts stay on top, the ports at work are shown first, and a row
// says how many are not.
TEST(StationBoardTest, ANarrowShortTerminalShowsWhatFitsAndSaysWhatDoesNot) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kTerminal, {"/tmp/a-long-folder/ports/COM*"}, {}, {}, {}, out);
    board.SetSize(60, 20);
    for (int i = 1; i <= 30; ++i) board.PortFound(QStringLiteral("COM%1").arg(i));
    board.Writing("COM27", 40);
    ModuleRecord failed;
    failed.port = "COM29";
    failed.message = QString("下载全部文件通信失败！");
    board.Finished(failed, {0, 1, 0});
    const QStringList rows = LastDrawing(out);
    EXPECT_LE(rows.size(), 19);
    for (const QString& row : rows) EXPECT_LT(Columns(row), 60) << row.toStdString();
    EXPECT_TRUE(rows[0].startsWith("通过 0  失败 1")) << rows[0].toStdString();
    EXPECT_EQ(rows.filter(QRegularExpression("^COM27 +写入 40%")).size(), 1);
    EXPECT_EQ(rows.filter(QRegularExpression("^COM29 +失败 ")).size(), 1);
    const QStringList ports = rows.filter(QRegularExpression("^COM[0-9]+ "));
    EXPECT_EQ(rows.last(), QStringLiteral("……另有%1个串口未显示（终端行数不够）").arg(30 - ports.size()));
    std::fclose(out);
}

// Ports in each state: a waiting one first in order, and a failure whose reason takes three rows
// on 120 columns.
void ShowEveryState(StationBoard& board) {
    for (int i = 1; i <= 6; ++i) board.PortFound(QStringLiteral("COM%1").arg(i));
    board.Unusable("COM2", QString("没有权限"));
    board.Writing("COM3", 40);
    ModuleRecord record;
    record.port = "COM4";
    record.message = QString("下载全部文件通信失败！").repeated(11);  // 242 columns
    board.Finished(record, {0, 1, 0});
    record = {};
    record.port = "COM5";
    record.passed = true;
    board.Finished(record, {1, 1, 0});
    record.port = "COM6";
    record.recorded = false;
    board.Finished(record, {1, 1, 1});
}

// Too few rows: the modules to take out and the failures come first, then the ports at work, the
// unusable and the waiting; a line that does not fit whole is cut to a row, not passed over.
TEST(StationBoardTest, AShortTerminalShowsTheModulesToTakeOutFirst) {
    const struct {
        int rows;
        QStringList shown;  // in the ports' order
        bool cut;           // COM4's reason cut to one row
        int hidden;
    } cases[] = {
        {10, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"}, false, 0},
        {9, {"COM3", "COM4", "COM5", "COM6"}, false, 2},
        {6, {"COM4"}, false, 5},
        {5, {"COM4", "COM5"}, true, 4},
        {4, {"COM4"}, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        StationBoard board(StationBoard::Style::kTerminal, {"COM*"}, {}, {}, {}, out);
        board.SetSize(120, c.rows);
        ShowEveryState(board);
        const QStringList rows = LastDrawing(out);
        EXPECT_LE(rows.size(), c.rows - 1) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.value(0).startsWith("通过 1  失败 1  未记录 1")) << rows.value(0).toStdString();
        QStringList shown;
        for (const QString& row : rows.filter(QRegularExpression("^COM[0-9] "))) shown << row.left(4);
        EXPECT_EQ(shown, c.shown);
        const QStringList com4 = rows.filter(QRegularExpression("^COM4 "));
        if (!com4.isEmpty()) {
            EXPECT_EQ(com4[0].endsWith("…"), c.cut) << com4[0].toStdString();
        }
        if (c.hidden > 0) {
            EXPECT_EQ(rows.last(), QStringLiteral("……另有%1个串口未显示（终端行数不够）").arg(c.hidden));
        } else {
            EXPECT_FALSE(rows.last().startsWith("……"));
        }
        std::fclose(out);
    }
}

// SIGWINCH: the board is drawn again from the top of the screen at the new size, whole once the
// terminal is large again, and the next change goes back over what that drawing left.
TEST(StationBoardTest, AResizedTerminalGetsTheWholeBoardAtItsNewSize) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kTerminal, {"COM*"}, {}, {}, {}, out);
    board.SetSize(120, 40);
    ShowEveryState(board);
    const QStringList large = LastDrawing(out);
    ASSERT_EQ(large.size(), 9) << large.join('\n').toStdString();

    board.SetSize(40, 6);
    board.Resized();
    QString written = Written(out);
    EXPECT_GT(written.lastIndexOf("\x1b[H\x1b[J"), written.lastIndexOf(QRegularExpression("\x1b\\[[0-9]+A")));
    const QStringList small = LastDrawing(out);
    ASSERT_LE(small.size(), 5) << small.join('\n').toStdString();
    for (const QString& row : small) EXPECT_LT(Columns(row), 40) << row.toStdString();
    EXPECT_TRUE(small[0].startsWith("通过 1  失败 1  未记录 1")) << small[0].toStdString();
    EXPECT_TRUE(small[1].startsWith("COM4  失败 ")) << small.join('\n').toStdString();

    board.SetSize(120, 40);
    board.Resized();
    EXPECT_EQ(LastDrawing(out), large);
    board.Writing("COM3", 50);
    written = Written(out);
    EXPECT_TRUE(written.mid(written.lastIndexOf("\x1b[H")).contains("\x1b[9A"));
    EXPECT_EQ(LastDrawing(out).size(), 9);
    std::fclose(out);
}

// A note (a log reopened every night by a rotation) is a row above the board, once: the board
// goes on below it and never draws it again, on a terminal or without one.
TEST(StationBoardTest, ANoteIsShownOnce) {
    const QString note = "日志文件/tmp/a-long-folder/log.jsonl的最后一行不完整（写入时断电或程序中止），已保留并在其后标记";
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kTerminal, {"COM*"}, {}, {}, {}, out);
    board.SetSize(60, 20);
    board.PortFound("COM1");
    board.Note(note);
    const QStringList noted = LastDrawing(out);
    for (const QString& row : noted) EXPECT_LT(Columns(row), 60) << row.toStdString();
    ASSERT_GE(noted.size(), 4);
    EXPECT_TRUE(noted[0].startsWith("日志文件")) << noted.join('\n').toStdString();
    EXPECT_EQ(QString(noted.mid(0, noted.size() - 2).join(QString())).remove(' '), QString(note).remove(' '));
    EXPECT_TRUE(noted[noted.size() - 2].startsWith("通过 0  失败 0"));
    board.Writing("COM1", 10);
    board.Stopping();
    const QString written = Written(out);
    // The board's two rows are gone back over, not the note's.
    EXPECT_EQ(written.mid(written.lastIndexOf(QRegularExpression("\x1b\\[[0-9]+A"))).left(4), "\x1b[2A");
    EXPECT_EQ(Rows(written).join(QString()).remove(' ').count(QString(note).remove(' ')), 1);
    EXPECT_TRUE(LastDrawing(out).value(0).startsWith("通过 0  失败 0   正在停止"));
    std::fclose(out);

    out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard plain(StationBoard::Style::kPlain, {"COM*"}, {}, {}, {}, out);
    plain.Note(note);
    plain.Stopping();
    const QStringList lines = Rows(Written(out));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], "通过 0  失败 0   监视 COM*   " + note);
    EXPECT_FALSE(lines[2].contains(note));
    std::fclose(out);
}

// With --json a module written and verified but not in the log is no pass, in the event too.
TEST(StationBoardTest, AnUnrecordedModulesEventSaysSo) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kJson, {"COM1"}, {}, "abc", "王工", out);
    ModuleRecord record;
    record.port = "COM1";
    record.passed = true;
    record.recorded = false;
    board.Finished(record, {0, 0, 1});
    std::fflush(out);
    std::rewind(out);
    char buffer[4096] = {};
    const QList<QByteArray> lines = QByteArray(buffer, static_cast<int>(std::fread(buffer, 1, sizeof buffer - 1, out))).split('\n');
    ASSERT_GE(lines.size(), 2);
    const QJsonObject start = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(start.value("operator").toString(), "王工");
    EXPECT_EQ(start.value("set").toString(), "abc");
    const QJsonObject event = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(event.value("event").toString(), "unrecorded");
    EXPECT_EQ(event.value("outcome").toString(), "unrecorded");
    std::fclose(out);
}

// The passed module back after a glitch: its line says it may be taken out, its event and
// record that it was not written again, and the counts stay.
TEST(StationBoardTest, AModuleAlreadyHoldingTheSetSaysSo) {
    for (const auto style : {StationBoard::Style::kPlain, StationBoard::Style::kJson}) {
        FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        StationBoard board(style, {"COM1"}, {}, "abc", {}, out);
        ModuleRecord record;
        record.port = "COM1";
        record.passed = true;
        record.already = true;
        record.recorded = true;
        board.Finished(record, {1, 0, 0});
        std::fflush(out);
        std::rewind(out);
        char buffer[4096] = {};
        const QList<QByteArray> lines =
            QByteArray(buffer, static_cast<int>(std::fread(buffer, 1, sizeof buffer - 1, out))).split('\n');
        ASSERT_GE(lines.size(), 2);
        if (style == StationBoard::Style::kPlain) {
            EXPECT_EQ(QString::fromUtf8(lines[1]), "COM1  已有这套文件，未重写，请取下模块   (通过 1  失败 0)");
        } else {
            const QJsonObject event = QJsonDocument::fromJson(lines[1]).object();
            EXPECT_EQ(event.value("event").toString(), "already");
            EXPECT_EQ(event.value("outcome").toString(), "already");
            EXPECT_EQ(event.value("passed").toInt(), 1);
        }
        std::fclose(out);
    }
}

}  // namespace
