// The station's terminal board: what stays on screen, and rows that fit the terminal.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "StationBoard.h"

namespace {

// The rows of the last drawing, escapes taken out.
QStringList LastDrawing(FILE* out) {
    std::fflush(out);
    std::rewind(out);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) bytes.append(buffer, static_cast<qsizetype>(n));
    QString text = QString::fromUtf8(bytes);
    const qsizetype last = text.lastIndexOf(QRegularExpression("\x1b\\[[0-9]+A"));
    if (last >= 0) text = text.mid(last);
    text.remove(QRegularExpression("\x1b\\[[0-9;]*[A-Za-z]")).remove('\r');
    QStringList rows = text.split('\n');
    rows.removeAll(QString());
    return rows;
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
    EXPECT_EQ(shown, "失败 " + record.message);  // whole, not cut
    board.Writing("COM1", 0);  // the next module starts
    EXPECT_TRUE(LastDrawing(out).value(1).startsWith("COM1  写入 0%"));
    std::fclose(out);
}

// On 60 columns nothing is cut: the header's note wraps as a reason does. With more ports than
// rows the counts stay on top, the ports at work are shown first, and a row says how many are not.
TEST(StationBoardTest, ANarrowShortTerminalShowsWhatFitsAndSaysWhatDoesNot) {
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StationBoard board(StationBoard::Style::kTerminal, {"/tmp/a-long-folder/ports/COM*"}, {}, {}, {}, out);
    board.SetSize(60, 20);
    const QString note = "日志文件/tmp/a-long-folder/log.jsonl的最后一行不完整（写入时断电或程序中止），已保留并在其后标记";
    board.Note(note);
    for (int i = 1; i <= 30; ++i) board.PortFound(QStringLiteral("COM%1").arg(i));
    board.Writing("COM27", 40);
    ModuleRecord failed;
    failed.port = "COM29";
    failed.message = "下载全部文件通信失败！";
    board.Finished(failed, {0, 1, 0});
    const QStringList rows = LastDrawing(out);
    EXPECT_LE(rows.size(), 19);
    for (const QString& row : rows) EXPECT_LT(Columns(row), 60) << row.toStdString();
    EXPECT_TRUE(rows[0].startsWith("通过 0  失败 1")) << rows[0].toStdString();
    QString all = rows.join(QString());
    all.remove(' ');
    EXPECT_TRUE(all.contains(QString(note).remove(' '))) << rows.join('\n').toStdString();  // whole
    EXPECT_EQ(rows.filter(QRegularExpression("^COM27 +写入 40%")).size(), 1);
    EXPECT_EQ(rows.filter(QRegularExpression("^COM29 +失败 ")).size(), 1);
    const QStringList ports = rows.filter(QRegularExpression("^COM[0-9]+ "));
    EXPECT_EQ(rows.last(), QStringLiteral("……另有%1个串口未显示（终端行数不够）").arg(30 - ports.size()));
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
