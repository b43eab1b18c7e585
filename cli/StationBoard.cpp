#include "StationBoard.h"

#include <QJsonArray>
#include <clocale>
#include <cstdio>
#include <cwchar>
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

// Columns a character takes on the terminal, as the C library knows them for UTF-8 whatever
// locale the program runs in (the board writes UTF-8).
int CharColumns(char32_t c) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t before = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    const int width = ::wcwidth(static_cast<wchar_t>(c));
    if (utf8) uselocale(before);
    return width < 0 ? 1 : width;
}

// The rows `text` takes in `room` columns, broken where a row is full.
QStringList WrapToColumns(const QString& text, int room) {
    QStringList rows{QString()};
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const int columns = CharColumns(c);
        if (width + columns > room && width > 0) {
            rows << QString();
            width = 0;
        }
        rows.last() += QString::fromUcs4(&c, 1);
        width += columns;
    }
    return rows;
}

// A line longer than the terminal would wrap, and the redraw would go back too few lines.
QString CutToColumns(const QString& text, int room) {
    int width = 0;
    QString kept;
    for (const char32_t c : text.toUcs4()) {
        width += CharColumns(c);
        if (width > room - 1) return kept + QStringLiteral("…");
        kept += QString::fromUcs4(&c, 1);
    }
    return text;
}

void PrintLine(FILE* out, const QString& text) {
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(out);
}

}  // namespace

QString TallyText(const StationTally& tally) {
    QString text = QStringLiteral("PASS %1  FAIL %2").arg(tally.passed).arg(tally.failed);
    if (tally.unrecorded > 0) text += QStringLiteral("  NOT RECORDED %1").arg(tally.unrecorded);
    return text;
}

StationBoard::StationBoard(Style style, const QStringList& patterns, const std::vector<ListedFile>& files,
                           FILE* out)
    : style_(style), out_(out), patterns_(patterns) {
    std::vector<JsonLine> named;
    for (const ListedFile& file : files) named.push_back(FileJson(file));
    if (style_ == Style::kJson)
        Changed(nullptr, JsonLine()
                             .Add("event", "start")
                             .Add("patterns", QJsonArray::fromStringList(patterns))
                             .Add("files", named));
    else if (style_ == Style::kPlain)
        PrintLine(out_, QStringLiteral("watching %1").arg(patterns.join(QStringLiteral(", "))));
}

int StationBoard::ColourOf(State state) {
    switch (state) {
    case State::kWaiting:
    case State::kUnusable: return 0;
    case State::kWriting: return kYellow;
    case State::kPassed: return kGreen;
    case State::kFailed:
    case State::kUnrecorded: return kRed;
    }
    return 0;
}

StationBoard::PortLine& StationBoard::LineOf(const QString& port) {
    for (PortLine& line : lines_)
        if (line.port == port) return line;
    lines_.push_back({port, State::kWaiting, QStringLiteral("waiting"), -1});
    return lines_.back();
}

void StationBoard::PortFound(const QString& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    Changed(&LineOf(port), JsonLine().Add("event", "waiting").Add("port", port));
}

void StationBoard::Waiting(const QString& port) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    // A failure stays on the terminal until the next module on that port starts.
    const bool failed = line.state == State::kFailed || line.state == State::kUnrecorded;
    if (!(failed && style_ == Style::kTerminal)) line = {port, State::kWaiting, QStringLiteral("waiting"), -1};
    Changed(&line, JsonLine().Add("event", "waiting").Add("port", port));
}

void StationBoard::Writing(const QString& port, int percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    if (line.state == State::kWriting && line.percent == percent) return;
    const bool started = line.state != State::kWriting;
    line = {port, State::kWriting, QStringLiteral("writing %1%").arg(percent), percent};
    // Without a terminal only the start is worth a line.
    if (style_ == Style::kPlain && !started) return;
    Changed(&line, JsonLine().Add("event", "writing").Add("port", port).Add("percent", percent));
}

void StationBoard::Finished(const ModuleRecord& record, const StationTally& tally) {
    std::lock_guard<std::mutex> lock(mutex_);
    tally_ = tally;
    PortLine& line = LineOf(record.port);
    line.percent = -1;
    line.state = !record.passed ? State::kFailed : record.recorded ? State::kPassed : State::kUnrecorded;
    QString event;
    switch (line.state) {
    case State::kPassed:
        line.text = QStringLiteral("PASS %1 s").arg(record.seconds, 0, 'f', 1);
        if (!record.extra.empty()) {
            QStringList numbers;
            for (const ExtraFile& file : record.extra) numbers << QString::number(file.number);
            line.text += QStringLiteral("  (also in the module, not in the list: %1)").arg(numbers.join(QLatin1Char(' ')));
        }
        event = QStringLiteral("pass");
        break;
    case State::kUnrecorded:
        line.text = QStringLiteral("NOT RECORDED: written and verified, but the log holds no record");
        event = QStringLiteral("unrecorded");
        break;
    default:
        line.text = QStringLiteral("FAIL ") + record.message;
        event = QStringLiteral("fail");
        break;
    }
    // With --json the log's line is the event.
    Changed(&line, JsonLine()
                       .Add("event", event)
                       .Add("passed", tally_.passed)
                       .Add("failed", tally_.failed)
                       .Add("unrecorded", tally_.unrecorded)
                       .Append(RecordJson(record)));
}

void StationBoard::Unusable(const QString& port, const QString& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    line = {port, State::kUnusable, QStringLiteral("cannot use: ") + why, -1};
    Changed(&line, JsonLine().Add("event", "unusable").Add("port", port).Add("message", why));
}

void StationBoard::Note(const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    note_ = text;
    Changed(nullptr, JsonLine().Add("event", "note").Add("message", text));
}

void StationBoard::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Changed(nullptr, JsonLine().Add("event", "stopping"));
}

void StationBoard::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawn_ = 0;
}

QString StationBoard::Header() const {
    QString header = TallyText(tally_);
    if (stopping_)
        header += QStringLiteral("   stopping: modules in progress finish (Ctrl-C again interrupts them, each recorded)");
    else
        header += QStringLiteral("   watching %1").arg(patterns_.join(QStringLiteral(", ")));
    if (!note_.isEmpty()) header += QStringLiteral("   ") + note_;
    return header;
}

void StationBoard::Changed(const PortLine* line, const JsonLine& event) {
    switch (style_) {
    case Style::kJson:
        std::fprintf(out_, "%s\n", event.Text().constData());
        std::fflush(out_);
        break;
    case Style::kPlain:
        if (!line) {
            PrintLine(out_, Header());
        } else {
            QString text = line->port + QStringLiteral("  ") + line->text;
            if (line->state != State::kWaiting && line->state != State::kUnusable && line->state != State::kWriting)
                text += QStringLiteral("   (%1)").arg(TallyText(tally_));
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
    int rows = 1;
    for (const PortLine& line : lines_) {
        const QString label = CutToColumns(line.port.leftJustified(width) + QStringLiteral("  "), room);
        const int labelColumns = static_cast<int>(label.size());
        // The text wraps under itself, so that a reason is read whole on a narrow terminal.
        const QStringList texts = WrapToColumns(line.text, qMax(8, room - labelColumns));
        const int colour = ColourOf(line.state);
        for (int i = 0; i < texts.size(); ++i) {
            out += "\r\x1b[2K" + (i == 0 ? label : QString(labelColumns, QLatin1Char(' '))).toLocal8Bit();
            if (colour != 0) out += "\x1b[" + QByteArray::number(colour) + "m";
            out += texts[i].toLocal8Bit();
            if (colour != 0) out += "\x1b[0m";
            out += "\n";
        }
        rows += static_cast<int>(texts.size());
    }
    // Rows left from a longer board before are cleared.
    for (int i = rows; i < drawn_; ++i) out += "\r\x1b[2K\n";
    drawn_ = qMax(rows, drawn_);
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), out_);
    std::fflush(out_);
}
