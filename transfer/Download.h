#pragma once

#include <QString>

#include "CommandResult.h"
#include "Uart.h"
#include "StopToken.h"

class SlotList;
class Ui;

// Normal mode acknowledges every page; rapid mode every block of up to 64 pages.
enum class DownloadMode { kNormal, kRapid };

// Where a run that did not succeed left the module's file it was writing.
struct DownloadAftermath {
    enum Stage {
        kUntouched,  // the file was not reached, or its delete was refused
        kDeleted,    // the earlier file of that number is gone, the new one was not begun
        kBegun,      // begun and not finished
    };
    enum Cleanup { kNoCleanup, kRemoved, kIncomplete };
    int number = 0;  // the file the run ended in; 0 when it ended outside any file
    int pages = 0;   // that image's page count
    Stage stage = kUntouched;
    DeviceStatus beginStatus = kStatusOk;  // the module's answer to that file's begin
    Cleanup cleanup = kNoCleanup;  // for a begun file
    bool interrupted = false;
};

// What a download menu item hands over: its caption (the front of every message), where the
// module is, and the mode. orvelctl adds a way to stop and asks for no half-written file to be
// left behind; the window leaves the module as the failure left it.
struct DownloadCommand {
    Text caption;
    PortSettings port;
    DownloadMode mode = DownloadMode::kNormal;
    StopToken stop{};  // checked before every page or block
    // When set, a begun file that failed is deleted, unless the module fell silent.
    DownloadAftermath* aftermath = nullptr;
};

// The texts after the caption.
namespace DownloadText {
inline const Text kNoImage = TextOf("Download", "%1 failed: no image!").Kind("no-image");
inline Text BadImage(const QString& path) {
    return TextOf("Download", "%1 failed: bad image: %2").Arg(path).Kind("bad-image");
}
inline const Text kInterrupted = TextOf("Download", "%1: interrupted!").Kind("interrupted");
}  // namespace DownloadText

constexpr int kNormalRefreshPages = 64;  // the label and the window are served this often
constexpr int kRapidBlockPages = 64;     // pages per DeviceWritePagesRapid call

// Writes the image of `slot` (1..240; 0 when no row is selected: nothing happens) into the
// module's file of that number.
CommandResult DownloadSingleCommand(Ui& ui, Uart& uart, const SlotList& slots, int slot,
                                    const DownloadCommand& command);
// Writes the image of every filled slot, after checking them all.
CommandResult DownloadAllCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                 const DownloadCommand& command);
