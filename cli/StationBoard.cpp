#include "StationBoard.h"

#include <QJsonArray>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Language.h"

namespace {

constexpr int kGreen = 32;
constexpr int kRed = 31;
constexpr int kYellow = 33;

// The terminal's size; 80 columns and no limit on rows when it does not say.
winsize SizeOf(FILE* terminal) {
    winsize size{};
    if (ioctl(fileno(terminal), TIOCGWINSZ, &size) != 0) size = {};
    if (size.ws_col == 0) size.ws_col = 80;
    return size;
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
    if (tally.unrecorded > 0)
        return Say(TextOf("StationBoard", "PASS %1  FAIL %2  not recorded %3")
                       .Arg(tally.passed)
                       .Arg(tally.failed)
                       .Arg(tally.unrecorded));
    return Say(TextOf("StationBoard", "PASS %1  FAIL %2").Arg(tally.passed).Arg(tally.failed));
}

namespace {

QString WaitingText() {
    return Say(TextOf("StationBoard", "waiting for a module"));
}

QString WatchingText(const QStringList& patterns) {
    // The separator of a list of names, as the language writes it.
    return Say(TextOf("StationBoard", "watching %1").Arg(patterns.join(Say(TextOf("StationBoard", ", ")))));
}

// A line's text with a remark after it, in brackets as the language writes them.
QString WithRemark(const QString& text, const Text& remark) {
    return Say(TextOf("StationBoard", "%1 (%2)").Arg(text).Arg(remark));
}

// The kind of a text, for JSON: null when it has none.
QJsonValue KindOf(const Text& text) {
    const char* kind = text.KindName();
    return kind ? QJsonValue(QLatin1String(kind)) : QJsonValue();
}

}  // namespace

StationBoard::StationBoard(Style style, const QStringList& patterns, const std::vector<ListedFile>& files,
                           const QString& set, const QString& operatorName, FILE* out)
    : style_(style), out_(out), patterns_(patterns) {
    std::vector<JsonLine> named;
    for (const ListedFile& file : files) named.push_back(FileJson(file));
    JsonLine start;
    start.Add("event", "start");
    if (!operatorName.isEmpty()) start.Add("operator", operatorName);
    if (style_ == Style::kJson)
        Changed(nullptr, start.Add("set", set).Add("patterns", QJsonArray::fromStringList(patterns)).Add("files", named));
    else if (style_ == Style::kPlain)
        PrintLine(out_, WatchingText(patterns));
}

int StationBoard::RankOf(State state) {
    switch (state) {
    case State::kPassed:
    case State::kUnrecorded:
    case State::kFailed: return 0;  // a module to take out, or a failure to read
    case State::kWriting: return 1;
    case State::kUnusable: return 2;
    case State::kWaiting: return 3;
    }
    return 3;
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
    lines_.push_back({port, State::kWaiting, WaitingText(), -1});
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
    if (!(failed && style_ == Style::kTerminal)) line = {port, State::kWaiting, WaitingText(), -1};
    Changed(&line, JsonLine().Add("event", "waiting").Add("port", port));
}

void StationBoard::Writing(const QString& port, int percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    if (line.state == State::kWriting && line.percent == percent) return;
    const bool started = line.state != State::kWriting;
    line = {port, State::kWriting, Say(TextOf("StationBoard", "writing %1%").Arg(percent)), percent};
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
        if (record.already) {
            line.text = Say(TextOf("StationBoard", "holds this set already, not written again: take the module out"));
            event = QStringLiteral("already");
            break;
        }
        // While the module is in contact: done, and it may be taken out.
        line.text = Say(TextOf("StationBoard", "PASS %1 s: take the module out")
                            .Arg(QString::number(record.seconds, 'f', 1)));
        if (!record.extra.empty()) {
            QStringList numbers;
            for (const ExtraFile& file : record.extra) numbers << QString::number(file.number);
            line.text = WithRemark(line.text, TextOf("StationBoard", "the module also holds files not in the list: %1")
                                                  .Arg(numbers.join(QLatin1Char(' '))));
        }
        if (!record.extraChecked)
            line.text = WithRemark(line.text, TextOf("StationBoard", "files not in the list not checked"));
        event = QStringLiteral("pass");
        break;
    case State::kUnrecorded:
        line.text = Say(TextOf("StationBoard", "NOT RECORDED: written and verified, but the log holds no record of it"));
        if (!record.hint.IsEmpty()) line.text = WithRemark(line.text, record.hint);
        event = QStringLiteral("unrecorded");
        break;
    default:
        line.text = Say(TextOf("StationBoard", "FAIL %1").Arg(record.message));
        if (!record.hint.IsEmpty()) line.text = WithRemark(line.text, record.hint);
        event = QStringLiteral("fail");
        break;
    }
    // With --json the log's line is the event.
    Changed(&line, JsonLine()
                       .Add("event", event)
                       .Add("passed", tally_.passed)
                       .Add("failed", tally_.failed)
                       .Add("unrecorded", tally_.unrecorded)
                       .Append(RecordJson(record, line.state == State::kUnrecorded ? "unrecorded" : nullptr)));
}

void StationBoard::Unusable(const QString& port, const Text& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    line = {port, State::kUnusable, Say(TextOf("StationBoard", "unusable: %1").Arg(why)), -1};
    Changed(&line, JsonLine().Add("event", "unusable").Add("port", port).Add("kind", KindOf(why)).Add("message", Say(why)));
}

void StationBoard::Note(const Text& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QString said = Say(text);
    JsonLine event;
    event.Add("event", "note");
    if (text.KindName()) event.Add("kind", KindOf(text));
    Changed(nullptr, event.Add("message", said), said);
}

void StationBoard::RecordWaiting(const QString& port, const Text& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    PortLine& line = LineOf(port);
    line = {port, State::kWriting, Say(why), -1};
    Changed(&line, JsonLine().Add("event", "record-waiting").Add("port", port).Add("kind", KindOf(why)).Add("message", line.text));
}

void StationBoard::Stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Changed(nullptr, JsonLine().Add("event", "stopping"));
}

void StationBoard::SetSize(int columns, int rows) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_.ws_col = static_cast<unsigned short>(columns);
    size_.ws_row = static_cast<unsigned short>(rows);
}

void StationBoard::Resized() {
    std::lock_guard<std::mutex> lock(mutex_);
    Redraw(QString(), true);
}

void StationBoard::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawn_ = 0;
}

QString StationBoard::Header(const QString& note) const {
    QString header = TallyText(tally_);
    if (stopping_)
        header += QStringLiteral("   ") +
                  Say(TextOf("StationBoard",
                             "Stopping: the modules in progress finish (Ctrl-C again interrupts them, each recorded)"));
    else
        header += QStringLiteral("   ") + WatchingText(patterns_);
    if (!note.isEmpty()) header += QStringLiteral("   ") + note;
    return header;
}

void StationBoard::Changed(const PortLine* line, const JsonLine& event, const QString& note) {
    switch (style_) {
    case Style::kJson:
        std::fprintf(out_, "%s\n", event.Text().constData());
        std::fflush(out_);
        break;
    case Style::kPlain:
        if (!line) {
            PrintLine(out_, Header(note));
        } else {
            QString text = line->port + QStringLiteral("  ") + line->text;
            if (line->state != State::kWaiting && line->state != State::kUnusable && line->state != State::kWriting)
                text += QStringLiteral("   (%1)").arg(TallyText(tally_));
            PrintLine(out_, text);
        }
        break;
    case Style::kTerminal: Redraw(note); break;
    }
}

void StationBoard::Redraw(const QString& note, bool afresh) {
    if (style_ != Style::kTerminal) return;
    const winsize size = size_.ws_col > 0 ? size_ : SizeOf(out_);
    const int room = qMax(1, size.ws_col - 1);
    // More than the terminal holds (one row kept for the cursor) is cut down below.
    const int most = size.ws_row > 0 ? qMax(1, size.ws_row - 1) : std::numeric_limits<int>::max();
    // The header wrapped: the counts begin its first row.
    QStringList header = WrapToColumns(Header(), room);
    int width = 0;
    for (const PortLine& line : lines_) width = qMax(width, static_cast<int>(line.port.size()));
    // The ports' rows, each text wrapping under itself so that a reason is read whole, and the
    // one row a line is cut to when the whole does not fit.
    std::vector<QList<QByteArray>> ports;
    std::vector<QByteArray> cut;
    for (const PortLine& line : lines_) {
        const QString label = CutToColumns(line.port.leftJustified(width) + QStringLiteral("  "), room);
        const int labelColumns = static_cast<int>(label.size());
        const int textRoom = qMax(8, room - labelColumns);
        const int colour = ColourOf(line.state);
        const auto rowOf = [&](bool first, const QString& text) {
            QByteArray row = (first ? label : QString(labelColumns, QLatin1Char(' '))).toLocal8Bit();
            if (colour != 0) row += "\x1b[" + QByteArray::number(colour) + "m";
            row += text.toLocal8Bit();
            if (colour != 0) row += "\x1b[0m";
            return row;
        };
        const QStringList texts = WrapToColumns(line.text, textRoom);
        QList<QByteArray> own;
        for (int i = 0; i < texts.size(); ++i) own << rowOf(i == 0, texts[i]);
        ports.push_back(own);
        cut.push_back(rowOf(true, CutToColumns(line.text, textRoom)));
    }
    int needed = static_cast<int>(header.size());
    for (const auto& own : ports) needed += static_cast<int>(own.size());
    // Rows each port gets: all, one (cut) or none; shown in the ports' order.
    std::vector<int> given;
    for (const auto& own : ports) given.push_back(static_cast<int>(own.size()));
    if (needed > most) {
        // The header's rows after the counts give way to the ports, down to half the terminal.
        const int headerMost = qMax(1, most / 2);
        if (header.size() > headerMost) {
            header = header.mid(0, headerMost);
            header.last() = CutToColumns(header.last() + QStringLiteral("…"), room);
        }
        // The modules to take out and the failures first, then the ports at work, the unusable
        // and the waiting; a line that does not fit whole is cut to a row rather than passed
        // over for a later one. One row says how many are not shown.
        std::vector<size_t> order(ports.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return RankOf(lines_[a].state) < RankOf(lines_[b].state); });
        int left = most - static_cast<int>(header.size()) - 1;
        for (const size_t i : order) {
            given[i] = given[i] <= left ? given[i] : left > 0 ? 1 : 0;
            left -= given[i];
        }
    }
    QList<QByteArray> rows;
    for (const QString& row : header) rows << "\x1b[1m" + row.toLocal8Bit() + "\x1b[0m";
    int hidden = 0;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (given[i] == 0) ++hidden;
        else if (given[i] < ports[i].size()) rows << cut[i];
        else rows << ports[i];
    }
    if (hidden > 0)
        rows << Say(TextOf("StationBoard", "… ports not shown (the terminal has too few rows): %1").Arg(hidden))
                    .toLocal8Bit();
    QByteArray out;
    int above = 0;  // rows of the note, left above the board
    if (afresh) {
        out += "\x1b[H\x1b[J";
        drawn_ = 0;
    } else if (drawn_ > 0) {
        out += "\x1b[" + QByteArray::number(drawn_) + "A";
    }
    if (!note.isEmpty())
        for (const QString& row : WrapToColumns(note, room)) {
            out += "\r\x1b[2K" + row.toLocal8Bit() + "\n";
            ++above;
        }
    for (const QByteArray& row : rows) out += "\r\x1b[2K" + row + "\n";
    // Rows left from a longer board before are cleared.
    const int written = above + static_cast<int>(rows.size());
    for (int i = written; i < drawn_; ++i) out += "\r\x1b[2K\n";
    drawn_ = qMax(written, drawn_) - above;
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), out_);
    std::fflush(out_);
}
