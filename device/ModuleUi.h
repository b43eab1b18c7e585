#pragma once

#include <QStringList>

#include "Ui.h"

// A screen no one watches: the messages are kept (for a module run's record), a question gets
// `yes`, the progress goes on to `screen` when there is one.
class ModuleUi : public Ui {
public:
    explicit ModuleUi(bool yes, Ui* screen = nullptr) : yes_(yes), screen_(screen) {}

    QStringList messages;

    void ShowMessage(const QString& text) override { messages << text; }
    bool AskOkCancel(const QString&) override { return yes_; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return {}; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return {}; }
    void BeginLongOperation(int steps) override {
        if (screen_) screen_->BeginLongOperation(steps);
    }
    void ShowProgress(int position) override {
        if (screen_) screen_->ShowProgress(position);
    }
    void EndLongOperation() override {
        if (screen_) screen_->EndLongOperation();
    }

private:
    bool yes_;
    Ui* screen_;
};
