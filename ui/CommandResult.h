#pragma once

#include <QString>

#include "CommandOutcome.h"
#include "Text.h"
#include "Ui.h"

// How a command, or one step of it, ended: the outcome and what to say of it. Every core
// command returns one; a step that returns kGoOn (the default) lets its command go on, whatever
// it has to say.
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::kGoOn;
    Text text;
    bool noAnswer = false;  // a device failure because the module did not answer at all
    QString detail{};       // a library's own words for a failure, for logs and JSON, not shown
    QString kind{};         // a failure's stable name in lower-case ASCII words, for JSON, where it has one

    bool GoesOn() const { return outcome == CommandOutcome::kGoOn; }
};

// Ends a command: shows the result's text after the command's caption, and returns the result
// with the text as shown. A result without text (nothing done) shows nothing.
inline CommandResult Show(Ui& ui, const Text& caption, const CommandResult& result) {
    if (result.text.IsEmpty()) return result;
    CommandResult shown = result;
    shown.text = result.text.WithCaption(caption);
    ui.ShowMessage(shown.text);
    return shown;
}
