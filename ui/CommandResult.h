#pragma once

#include <QString>

#include "CommandOutcome.h"
#include "Ui.h"

// How a command, or one step of it, ended: the outcome and the text that says so. Every core
// command returns one; a step with nothing to say (no text) lets its command go on.
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    QString text;

    bool GoesOn() const { return text.isEmpty(); }
};

// Ends a command: shows the caption and the result's text, and returns the result with the
// text as shown. A result without text (nothing done) shows nothing.
inline CommandResult Show(Ui& ui, const QString& caption, const CommandResult& result) {
    if (result.text.isEmpty()) return result;
    const CommandResult shown{result.outcome, caption + result.text};
    ui.ShowMessage(shown.text);
    return shown;
}
