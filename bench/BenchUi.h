#pragma once

#include <QString>
#include <utility>

#include "Ui.h"

// The benchmarks' screen: agrees to everything, chooses the given file, keeps the last message
// and counts the progress steps.
class BenchUi : public Ui {
public:
    explicit BenchUi(QString path = QString()) : path_(std::move(path)) {}
    QString result;
    int progressSteps = 0;

    void ShowMessage(const QString& text) override { result = text; }
    bool AskOkCancel(const QString&) override { return true; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return path_; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return QString(); }
    void BeginLongOperation(int) override {}
    void ShowProgress(int) override { ++progressSteps; }
    void EndLongOperation() override {}

private:
    QString path_;
};
