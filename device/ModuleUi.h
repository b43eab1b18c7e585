#pragma once

#include "Text.h"

#include "Ui.h"

// A screen no one watches: the messages are kept (for a module run's record), every question
// gets `yes`, the progress goes on to `screen` when there is one.
class ModuleUi : public ForwardingUi {
public:
    explicit ModuleUi(bool yes, Ui* screen = nullptr) : ForwardingUi(screen ? *screen : nowhere_), yes_(yes) {}

    TextList messages;

    void ShowMessage(const Text& text) override { messages.push_back(text); }
    bool AskOkCancel(const Text&) override { return yes_; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return {}; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return {}; }
    QStringList ChooseOpenFiles(const FileDialogRequest&) override { return {}; }

private:
    static inline SilentUi nowhere_;
    bool yes_;
};
