#pragma once

#include <QString>

#include "CommandOutcome.h"
#include "Text.h"
#include "Ui.h"

// What an exchange with the module met when it failed. Only silence may mean a wrong rate: a
// garbled or unexpected answer comes from a module that is there at the rate in use.
enum class LinkTrouble {
    kNone,
    kNoAnswer,     // not a byte came back
    kGarbled,      // bytes came, but no whole frame: noise, a bad checksum, a frame cut short
    kWrongAnswer,  // a whole frame, but of another command or length, or a wrong echo
    kWriteFailed,  // the request could not be written to the port
};

// How a command, or one step of it, ended: the outcome and what to say of it. Every core
// command returns one; a step that returns kGoOn (the default) lets its command go on, whatever
// it has to say.
struct CommandResult {
    CommandOutcome outcome = CommandOutcome::kGoOn;
    Text text;
    LinkTrouble trouble = LinkTrouble::kNone;  // for a failed exchange: what it met
    QString detail{};  // a library's own words for a failure, for logs and JSON, not shown

    bool GoesOn() const { return outcome == CommandOutcome::kGoOn; }
    // The module did not answer at all: the one failure a wrong rate explains.
    bool NoAnswer() const { return trouble == LinkTrouble::kNoAnswer; }
    // An exchange with the module failed, whatever it met.
    bool CommFailed() const { return trouble != LinkTrouble::kNone; }
    // The failure's stable name: its text's.
    QString Kind() const { return QString::fromLatin1(text.KindName()); }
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
