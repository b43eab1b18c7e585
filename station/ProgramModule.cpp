/*
 * Takes one module through its whole job: find the baud rate, format if asked, check the room,
 * download, verify, and look for files beyond the list. A step that fails ends the job and leaves
 * its outcome, reason and messages in the PortRun; only the last step leaves the outcome alone.
 * What the module held is read ahead of the download, because the messages about a failed download
 * need it. HoldsTheSet stands apart and only compares a module with the list.
 */
#include "ProgramModule.h"

#include <optional>
#include <vector>

#include "Baud.h"
#include "BaudCommand.h"
#include "Captions.h"
#include "Directory.h"
#include "Format.h"
#include "Gbk.h"
#include "RoomCheck.h"
#include "SlotCapacity.h"
#include "StorageInfo.h"
#include "SlotList.h"
#include "Uart.h"
#include "Verify.h"

namespace {

// Which of the slots' numbers the module holds a file of before the download deletes them;
// empty when the module could not be asked (the download will say why).
std::vector<bool> HeldFiles(Uart& uart, const PortSettings& port, const SlotList& slots) {
    // Indexed by file number, so element 0 stays unused.
    std::vector<bool> held(kSlotCount + 1, false);
    const CommandResult asked = OnPort(uart, port, [&]() -> CommandResult {
        for (int number = 1; number <= kSlotCount; ++number) {
            if (slots.Slot(number).IsEmpty()) continue;
            const DirEntryResult found = DeviceReadDirEntry(uart, number);
            if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure, uart);
            held[number] = found.outcome == DirEntryResult::kEntry;
        }
        return {};
    });
    // Flags from a partly answered round are dropped as well, so in a filled vector false for a
    // listed number means that the module was asked and gave no entry.
    return asked.GoesOn() ? held : std::vector<bool>();
}

// What a download that did not succeed left in the module, for the lines after its message.
TextList AftermathTexts(const DownloadAftermath& after, const std::vector<bool>& held) {
    TextList texts;
    if (after.number == 0 || after.stage == DownloadAftermath::kUntouched) return texts;
    const int n = after.number;
    // When it is not known what the module held, a deletion is still reported, with "(if any)" in
    // the text.
    const bool hadFile = held.empty() || held[n];
    if (hadFile)
        texts << (held.empty() ? TextOf("ModuleAftermath", "The module's file number %1 (if any) was deleted")
                               : TextOf("ModuleAftermath", "The module's file number %1 was deleted"))
                     .Arg(n);
    // The page counts are given only where the module refused the image for lack of space after
    // the old file was deleted.
    if (after.stage == DownloadAftermath::kDeleted && after.beginStatus == kStatusNoSpace)
        texts << TextOf("ModuleAftermath", "The image for file number %1 has %2 pages (an empty module holds %3)")
                     .Arg(n)
                     .Arg(after.pages)
                     .Arg(kEmptyModulePages);
    if (after.cleanup == DownloadAftermath::kRemoved)
        texts << TextOf("ModuleAftermath", "File number %1 was written in part and deleted from the module").Arg(n);
    else if (after.cleanup == DownloadAftermath::kIncomplete)
        texts << TextOf("ModuleAftermath",
                        "File number %1 in the module is written in part (the module did not answer: not deleted)")
                     .Arg(n)
                     .Kind("file-incomplete");
    return texts;
}

// The files the module holds beyond the list's: none to look for when its count of files is the
// list's, so a clean module costs one question. False when the module did not answer them all.
bool ExtraFiles(Uart& uart, const PortSettings& port, const SlotList& slots, std::vector<ExtraFile>& extra) {
    const CommandResult asked = OnPort(uart, port, [&]() -> CommandResult {
        const std::optional<StorageInfo> info = DeviceReadStorageInfo(uart);
        if (!info) return StatusResult(kStatusCommFailure, uart);
        // Counts on every listed file being in the module, as after a successful download. With 5
        // files in the module and 3 in the list, 2 are left to find, and the loop ends at the
        // second without asking for the remaining numbers.
        int left = info->fileCount - slots.FilledCount();
        for (int number = 1; number <= kSlotCount && left > 0; ++number) {
            if (!slots.Slot(number).IsEmpty()) continue;
            const DirEntryResult found = DeviceReadDirEntry(uart, number);
            if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure, uart);
            if (found.outcome != DirEntryResult::kEntry) continue;
            extra.push_back({number, FromGbk(found.entry.name)});
            --left;
        }
        return {};
    });
    // On false, the files found before the module fell silent stay in `extra`.
    return asked.GoesOn();
}

}  // namespace

void ProgramModule(const ModuleJob& job, PortRun& run, SerialPort& port, int baud, Ui* screen) {
    const SlotList& slots = job.slots;
    Uart uart(port);
    // A rate of 0 asks for a search; if it is still 0 afterwards no rate was found, and the
    // outcome and messages come from the search.
    if (baud == 0) baud = FindModuleRate(job.baud, uart, run.port, run.messages, run.outcome);
    run.baud = baud;
    if (baud == 0) {
        run.reason = run.messages.value(0);
        return;
    }
    const DownloadMode mode = job.rapid ? DownloadMode::kRapid : DownloadMode::kNormal;
    // Decides the caption, whether the room is checked and which download command runs.
    const bool single = slots.FilledCount() == 1;
    // The menu item the window would use for the same download.
    const Text& caption = job.rapid ? (single ? Caption::kFileRapidSingle : Caption::kFileRapidAll)
                                       : (single ? Caption::kFileDownloadSingle : Caption::kFileDownloadAll);
    if (job.format) {
        // Asked for by the operator once for every module: no question here.
        ModuleUi formatUi(true);
        const CommandResult formatted = FormatCommand(formatUi, uart, {Caption::kBtnUartFormat, {run.port, baud}});
        if (formatted.outcome != CommandOutcome::kSuccess) {
            run.outcome = formatted.outcome;
            // Lost needs both: the command got no answer, and nothing was heard in the last read.
            // The later steps use the same test.
            run.lost = formatted.NoAnswer() && !uart.HeardInLastRead();
            run.messages << formatUi.messages;
            run.reason = formatUi.messages.value(0);
            return;
        }
    }
    // A set that cannot fit would end half way: refused before the first delete.
    if (!single) {
        ModuleUi roomUi(job.yes, screen);
        const CommandResult room = Show(roomUi, caption, CheckSetRoom(uart, {run.port, baud}, slots));
        if (!room.GoesOn()) {
            run.outcome = room.outcome;
            run.lost = room.NoAnswer() && !uart.HeardInLastRead();
            // The reason comes from the result itself here; the other steps take the first message
            // of their Ui.
            run.reason = room.text;
            run.messages << roomUi.messages;
            return;
        }
    }
    // Asked after any format and before the download, so it tells what the download itself
    // deletes.
    const std::vector<bool> held = HeldFiles(uart, {run.port, baud}, slots);
    // The download notes in run.aftermath how far it came, and AftermathTexts reads that if it
    // fails.
    const DownloadCommand command{caption, {run.port, baud}, mode, job.stop, &run.aftermath};
    // The list must have at least one filled slot: the search ends only there.
    int first = 1;
    while (slots.Slot(first).IsEmpty()) ++first;
    ModuleUi ui(job.yes, screen);
    const CommandResult result = single ? DownloadSingleCommand(ui, uart, slots, first, command)
                                        : DownloadAllCommand(ui, uart, slots, command);
    run.outcome = result.outcome;
    // Stays true when the verification below fails: the outcome then changes, but the module was
    // written.
    run.written = result.outcome == CommandOutcome::kSuccess;
    run.messages << ui.messages;
    if (run.outcome != CommandOutcome::kSuccess) {
        run.reason = ui.messages.value(0);
        run.lost = result.NoAnswer() && !uart.HeardInLastRead();
        // Added after the messages of the download, so that its own message stays ahead of what
        // was left behind.
        run.messages << AftermathTexts(run.aftermath, held);
        return;
    }
    if (job.verify) {
        ModuleUi checkUi(job.yes);
        // The outcome of the verification replaces that of the download, and the files that differ
        // go into run.mismatched.
        const CommandResult checked = VerifyDownloadCommand(checkUi, uart, slots, command.port, &run.mismatched);
        run.outcome = checked.outcome;
        run.messages << checkUi.messages;
        if (run.outcome != CommandOutcome::kSuccess) {
            run.lost = checked.NoAnswer() && !uart.HeardInLastRead();
            run.reason = checkUi.messages.value(0);
            return;
        }
    }
    // After a format the module holds only what was just downloaded, so there is nothing to look
    // for.
    if (!job.format && job.nameExtra) {
        // A module that does not answer here adds a message but leaves the outcome a success,
        // since the listed files are already written.
        run.extraChecked = ExtraFiles(uart, command.port, slots, run.extra);
        if (!run.extraChecked)
            run.messages << TextOf("ModuleAftermath",
                                   "Could not check for files not in the list (the module did not answer)")
                                .Kind("extra-not-checked");
    }
}

// Runs the same verification as after a download, but drops its messages. Failed communication is
// kept apart from a difference, so kNo means that the check ended without success for another
// reason.
SetHeld HoldsTheSet(const ModuleJob& job, SerialPort& port, const QString& path, int baud) {
    Uart uart(port);
    ModuleUi quiet(false);
    const CommandResult checked = VerifyDownloadCommand(quiet, uart, job.slots, {path, baud});
    if (checked.CommFailed()) return SetHeld::kNoAnswer;
    return checked.outcome == CommandOutcome::kSuccess ? SetHeld::kYes : SetHeld::kNo;
}
