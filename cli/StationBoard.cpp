#include "StationBoard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kGreen = 32;
constexpr int kRed = 31;
constexpr int kYellow = 33;

int ColumnsOf(FILE* terminal) {
    winsize size{};
    return ioctl(fileno(terminal), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// A line longer than the terminal would wrap, and the redraw would go back too few lines.
QString CutToColumns(const QString& text, int room) {
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        width += text[i].unicode() >= 0x2E80 && !text[i].isLowSurrogate() ? 2 : 1;
        if (width > room - 1) return text.left(i) + QStringLiteral("…");
    }
    return text;
}

void PrintLine(FILE* out, const QString& text) {
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(out);
}

}  // namespace

StationBoard::StationBoard(Style style, const QStringList& patterns, FILE* out)
    : style_(style), out_(out), patterns_(patterns) {
    if (style_ == Style::kJson)
        Changed({}, {{QStringLiteral("event"), QStringLiteral("start")},
                     {QStringLiteral("patterns"), QJsonArray::fromStringList(patterns)}});
    else if (style_ == Style::kPlain)
        PrintLine(out_, QStringLiteral("watching %1").arg(patterns.join(QStringLiteral(", "))));
}

StationBoard::PortLine& StationBoard::LineOf(const QString& port) {
    for (PortLine& line : lines_)
        if (line.port == port) return line;
    lines_.push_back({port, QStringLiteral("waiting"), 0, -1});
    return lines_.back();
}

void StationBoard::PortFound(const QString& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    Changed(LineOf(port), {{QStringLiteral("event"), QStringLiteral("waiting")}, {QStringLiteral("port"), port}});
}

void StationBoard::Waiting(const QString& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    line = {port, QStringLiteral("waiting"), 0, -1};
    Changed(line, {{QStringLiteral("event"), QStringLiteral("waiting")}, {QStringLiteral("port"), port}});
}

void StationBoard::Writing(const QString& port, int percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    if (line.percent == percent) return;
    const bool started = line.percent < 0;
    line = {port, QStringLiteral("writing %1%").arg(percent), kYellow, percent};
    // Without a terminal only the start is worth a line.
    if (style_ == Style::kPlain && !started) return;
    Changed(line, {{QStringLiteral("event"), QStringLiteral("writing")},
                   {QStringLiteral("port"), port},
                   {QStringLiteral("percent"), percent}});
}

void StationBoard::Finished(const ModuleRecord& record, const StationTally& tally) {
    std::lock_guard<std::mutex> lock(mutex_);
    tally_ = tally;
    PortLine& line = LineOf(record.port);
    line.percent = -1;
    line.colour = record.passed ? kGreen : kRed;
    line.text = record.passed ? QStringLiteral("PASS %1 s").arg(record.seconds, 0, 'f', 1)
                              : QStringLiteral("FAIL ") + record.message;
    if (style_ == Style::kJson) {
        const QByteArray event = QByteArray(record.passed ? "{\"event\":\"pass\"" : "{\"event\":\"fail\"") +
                                 ",\"passed\":" + QByteArray::number(tally_.passed) +
                                 ",\"failed\":" + QByteArray::number(tally_.failed) + ',';
        std::fprintf(out_, "%s\n", RecordJson(record, event.mid(1)).constData());
        std::fflush(out_);
        return;
    }
    Changed(line, {});
}

void StationBoard::Note(const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    note_ = text;
    Changed({}, {{QStringLiteral("event"), QStringLiteral("note")}, {QStringLiteral("message"), text}});
}

void StationBoard::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Changed({}, {{QStringLiteral("event"), QStringLiteral("stopping")}});
}

void StationBoard::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawn_ = 0;
}

QString StationBoard::Header() const {
    QString header = QStringLiteral("PASS %1  FAIL %2").arg(tally_.passed).arg(tally_.failed);
    if (stopping_)
        header += QStringLiteral("   stopping: modules in progress finish (Ctrl-C again quits at once)");
    else
        header += QStringLiteral("   watching %1").arg(patterns_.join(QStringLiteral(", ")));
    if (!note_.isEmpty()) header += QStringLiteral("   ") + note_;
    return header;
}

void StationBoard::Changed(const PortLine& line, QJsonObject event) {
    switch (style_) {
    case Style::kJson:
        std::fputs(QJsonDocument(event).toJson(QJsonDocument::Compact).constData(), out_);
        std::fputs("\n", out_);
        std::fflush(out_);
        break;
    case Style::kPlain:
        if (line.port.isEmpty()) {
            PrintLine(out_, Header());
        } else {
            QString text = line.port + QStringLiteral("  ") + line.text;
            if (line.colour == kGreen || line.colour == kRed)
                text += QStringLiteral("   (PASS %1  FAIL %2)").arg(tally_.passed).arg(tally_.failed);
            PrintLine(out_, text);
        }
        break;
    case Style::kTerminal: Redraw(); break;
    }
}

void StationBoard::Redraw() {
    if (style_ != Style::kTerminal) return;
    const int room = ColumnsOf(out_) - 1;
    QByteArray out;
    if (drawn_ > 0) out += "\x1b[" + QByteArray::number(drawn_) + "A";
    out += "\r\x1b[2K\x1b[1m" + CutToColumns(Header(), room).toLocal8Bit() + "\x1b[0m\n";
    int width = 0;
    for (const PortLine& line : lines_) width = qMax(width, static_cast<int>(line.port.size()));
    for (const PortLine& line : lines_) {
        const QString label = line.port.leftJustified(width) + QStringLiteral("  ");
        const QString shown = CutToColumns(label + line.text, room);
        out += "\r\x1b[2K" + shown.left(label.size()).toLocal8Bit();
        if (line.colour != 0) out += "\x1b[" + QByteArray::number(line.colour) + "m";
        out += shown.mid(label.size()).toLocal8Bit();
        if (line.colour != 0) out += "\x1b[0m";
        out += "\n";
    }
    drawn_ = 1 + static_cast<int>(lines_.size());
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), out_);
    std::fflush(out_);
}
