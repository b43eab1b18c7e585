#pragma once

#include <QString>

#include "CommandOutcome.h"
#include "Ui.h"

// How a command, or one step of it, ended: the outcome and the text that says so. Every core
// command returns one; a step that returns kGoOn (the default) lets its command go on, whatever
// it has to say.
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::kGoOn;
    QString text;
    bool noAnswer = false;  // a device failure because the module did not answer at all
    QString detail{};       // a library's own words for a failure, for logs and JSON, not shown
    QString kind{};         // a failure's stable name in lower-case ASCII words, for JSON, where it has one

    bool GoesOn() const { return outcome == CommandOutcome::kGoOn; }
};

// Ends a command: shows the caption and the result's text, and returns the result with the
// text as shown. A result without text (nothing done) shows nothing.
inline CommandResult Show(Ui& ui, const QString& caption, const CommandResult& result) {
    if (result.text.isEmpty()) return result;
    CommandResult shown = result;
    shown.text = caption + result.text;
    ui.ShowMessage(shown.text);
    return shown;
}
