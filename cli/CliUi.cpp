#include "CliUi.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;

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
    const QString text = (labels_[line].isEmpty() ? QString() : labels_[line] + QStringLiteral("  ")) +
                         texts_[line];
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

void CliUi::ShowMessage(const QString& text) {
    messages << text;
}

bool CliUi::AskOkCancel(const QString& text) {
    questions << text;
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
}

void CliUi::ShowProgress(int position) {
    if (board_) board_->Set(line_, Bar(position, steps_));
}

void CliUi::EndLongOperation() {}

int ExitStatusOf(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::kSuccess: return kExitSuccess;
    case CommandOutcome::kNothing: return kExitNothing;
    case CommandOutcome::kPortFailure: return kExitPort;
    case CommandOutcome::kDeviceFailure: return kExitDevice;
    case CommandOutcome::kFileFailure: return kExitFile;
    }
    return kExitDevice;
}

QString OutcomeName(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::kSuccess: return QStringLiteral("success");
    case CommandOutcome::kNothing: return QStringLiteral("nothing");
    case CommandOutcome::kPortFailure: return QStringLiteral("port-failure");
    case CommandOutcome::kDeviceFailure: return QStringLiteral("device-failure");
    case CommandOutcome::kFileFailure: return QStringLiteral("file-failure");
    }
    return QString();
}
