#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

#include "CommandOutcome.h"
#include "ExitStatus.h"
#include "Ui.h"

// Progress lines on standard error, one per module, redrawn in place on a terminal; shared by
// the workers of a parallel download.
class ProgressBoard {
public:
    ProgressBoard();  // draws only when standard error is a terminal
    int AddLine(const QString& label);
    void Set(int line, const QString& text);
    void Finish();    // leaves the cursor below the last line

private:
    void Draw(int line);

    std::mutex mutex_;
    bool terminal_ = false;
    bool drawn_ = false;
    std::vector<QString> labels_;
    std::vector<QString> texts_;
};

// The dialog and progress layer on a terminal: messages are kept for the command to print
// once it knows whether they report a success; a question is answered OK only with --yes;
// the file a command would choose in a dialog is the one given on the command line.
class CliUi : public Ui {
public:
    CliUi(bool yes, ProgressBoard* board = nullptr, const QString& label = QString());

    QStringList messages;
    TextList texts;  // the same messages as values, with their kinds
    QStringList questions;
    QStringList kinds;  // the kind of the first message that has one
    QString chosenFile;  // what a file dialog returns
    std::function<void(int position, int steps)> onProgress;  // beside the board, when set

    void ShowMessage(const Text& text) override;
    bool AskOkCancel(const Text& text) override;
    QString ChooseOpenFile(const FileDialogRequest& request) override;
    QString ChooseSaveFile(const FileDialogRequest& request) override;
    void BeginLongOperation(int steps) override;
    void ShowProgress(int position) override;
    void EndLongOperation() override;

private:
    bool yes_;
    ProgressBoard* board_;
    int line_ = -1;
    int steps_ = 1;
};

QString OutcomeName(CommandOutcome outcome);
