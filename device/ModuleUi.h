#pragma once

#include <QStringList>

#include "Ui.h"

// A screen no one watches: the messages are kept (for a module run's record), every question
// gets `yes`, the progress goes on to `screen` when there is one.
class ModuleUi : public ForwardingUi {
public:
    explicit ModuleUi(bool yes, Ui* screen = nullptr) : ForwardingUi(screen ? *screen : nowhere_), yes_(yes) {}

    QStringList messages;

    void ShowMessage(const QString& text) override { messages << text; }
    bool AskOkCancel(const QString&) override { return yes_; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return {}; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return {}; }
    QStringList ChooseOpenFiles(const FileDialogRequest&) override { return {}; }

private:
    static inline SilentUi nowhere_;
    bool yes_;
};
