#include "CliUi.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Language.h"

namespace {

constexpr int kBarWidth = 30;

// Columns of the terminal on standard error; a line longer than that would wrap and scroll.
int TerminalColumns() {
    winsize size{};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// Chinese characters take two columns of a terminal.
int Columns(QChar c) {
    return c.unicode() >= 0x2E80 && !c.isLowSurrogate() ? 2 : 1;
}

// The label cut from the front (a by-id path differs at its end) so that the line fits.
QString Fitted(const QString& label, int room) {
    int width = 0;
    for (const QChar c : label) width += Columns(c);
    if (width <= room) return label;
    if (room <= 1) return QString();
    QString tail;
    width = 1;  // the mark of the cut
    for (qsizetype i = label.size() - 1; i >= 0 && width + Columns(label[i]) <= room; --i) {
        width += Columns(label[i]);
        tail.prepend(label[i]);
    }
    return QStringLiteral("…") + tail;
}

QString Bar(int position, int steps) {
    const int percent = steps > 0 ? static_cast<int>(position * 100LL / steps) : 0;
    const int filled = percent * kBarWidth / 100;
    return QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
           QString(kBarWidth - filled, QLatin1Char('.')) + QStringLiteral("] %1%").arg(percent);
}

}  // namespace

ProgressBoard::ProgressBoard() : terminal_(isatty(STDERR_FILENO) == 1) {}

int ProgressBoard::AddLine(const QString& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    labels_.push_back(label);
    texts_.emplace_back();
    return static_cast<int>(labels_.size()) - 1;
}

void ProgressBoard::Set(int line, const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (texts_[line] == text) return;
    texts_[line] = text;
    Draw(line);
}

void ProgressBoard::Draw(int line) {
    if (!terminal_) return;
    const int lines = static_cast<int>(labels_.size());
    if (!drawn_) {  // room for every line, then work upwards from below the last
        for (int i = 0; i < lines; ++i) std::fputs("\n", stderr);
        drawn_ = true;
    }
    const int up = lines - line;
    // Room for the bar and two spaces, and one column spare so the cursor never wraps.
    const int room = TerminalColumns() - 1 - static_cast<int>(texts_[line].size()) - 2;
    const QString label = Fitted(labels_[line], room);
    const QString text = (label.isEmpty() ? QString() : label + QStringLiteral("  ")) + texts_[line];
    std::fprintf(stderr, "\x1b[%dA\r\x1b[2K%s\x1b[%dB\r", up, text.toLocal8Bit().constData(), up);
    std::fflush(stderr);
}

void ProgressBoard::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    drawn_ = false;
}

CliUi::CliUi(bool yes, ProgressBoard* board, const QString& label) : yes_(yes), board_(board) {
    if (board_) line_ = board_->AddLine(label);
}

void CliUi::ShowMessage(const Text& text) {
    if (const char* kind = text.KindName(); kind && kinds.isEmpty()) kinds << QString::fromLatin1(kind);
    messages << Say(text);
    texts << text;
}

bool CliUi::AskOkCancel(const Text& text) {
    questions << Say(text);
    return yes_;
}

QString CliUi::ChooseOpenFile(const FileDialogRequest&) {
    return chosenFile;
}

QString CliUi::ChooseSaveFile(const FileDialogRequest&) {
    return chosenFile;
}

void CliUi::BeginLongOperation(int steps) {
    steps_ = steps > 0 ? steps : 1;
    if (board_) board_->Set(line_, Bar(0, steps_));
    if (onProgress) onProgress(0, steps_);
}

void CliUi::ShowProgress(int position) {
    if (board_) board_->Set(line_, Bar(position, steps_));
    if (onProgress) onProgress(position, steps_);
}

void CliUi::EndLongOperation() {}

QString OutcomeName(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::kGoOn:
    case CommandOutcome::kSuccess: return QStringLiteral("success");
    case CommandOutcome::kNothing: return QStringLiteral("nothing");
    case CommandOutcome::kPortFailure: return QStringLiteral("port-failure");
    case CommandOutcome::kDeviceFailure: return QStringLiteral("device-failure");
    case CommandOutcome::kFileFailure: return QStringLiteral("file-failure");
    }
    return QString();
}
