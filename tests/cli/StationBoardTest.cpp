// The station's terminal board: what stays on screen, and rows that fit the terminal.
#include <gtest/gtest.h>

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
    StationBoard board(StationBoard::Style::kTerminal, {"COM*"}, {}, out);
    board.PortFound("COM1");
    ModuleRecord record;
    record.port = "COM1";
    record.message = QString("下载全部文件通信失败！").repeated(6);  // 132 columns
    board.Finished(record, {0, 1, 0});
    board.Waiting("COM1");  // the module went: the FAIL is still what the operator reads
    const QStringList rows = LastDrawing(out);
    ASSERT_GE(rows.size(), 3) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[1].startsWith("COM1  FAIL 下载全部文件通信失败！")) << rows[1].toStdString();
    QString shown;
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_LT(Columns(rows[i]), 80) << rows[i].toStdString();
        shown += rows[i].mid(6);  // under the port's label
    }
    EXPECT_EQ(shown, "FAIL " + record.message);  // whole, not cut
    board.Writing("COM1", 0);  // the next module starts
    EXPECT_TRUE(LastDrawing(out).value(1).startsWith("COM1  writing 0%"));
    std::fclose(out);
}

}  // namespace
