// The sound plug-in's one export.
#include "CliSound.h"
#include "SoundPlayer.h"

// Fills one table with the plug-in's functions on the first call and hands out its address, the
// same one on later calls.
extern "C" Q_DECL_EXPORT const CliSoundApi* OrvelCliSoundApi() {
    static const CliSoundApi api = [] {
        CliSoundApi table;
        table.listen = &ListenCommand;
        table.plot = &PlotCommand;
        table.record = &RecordCommand;
        table.outputUsed = &SoundOutputUsed;
        table.useLanguage = &UseLanguage;
        return table;
    }();
    return &api;
}
