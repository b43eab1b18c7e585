#pragma once

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <utility>

#include "Language.h"
#include "Ui.h"

// The benchmarks' screen: agrees to everything, chooses the given file, keeps the last message,
// counts the progress steps and notes the longest a window's events would have waited: the
// longest stretch between two calls that serve them.
class BenchUi : public Ui {
public:
    explicit BenchUi(QString path = QString()) : path_(std::move(path)) {}
    QString result;
    int progressSteps = 0;

    void ShowMessage(const Text& text) override { result = Say(text); }
    bool AskOkCancel(const Text&) override { return true; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return path_; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return QString(); }
    qint64 longestWaitMs = 0;
    int longestWaitAt = 0;  // the progress position it ended at

    void BeginLongOperation(int) override {
        longestWaitMs = 0;
        position_ = 0;
        served_.start();
    }
    void ShowProgress(int position) override {
        position_ = position;
        ++progressSteps;
        KeepServed();
    }
    void EndLongOperation() override { KeepServed(); }
    void KeepServed() override {
        if (!served_.isValid()) return;
        const qint64 waited = served_.restart();
        if (waited > longestWaitMs) {
            longestWaitMs = waited;
            longestWaitAt = position_;
        }
    }

private:
    QString path_;
    QElapsedTimer served_;
    int position_ = 0;
};
