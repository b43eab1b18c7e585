// orvelctl's side of the sound plug-in: listen, plot and record load it when they run.
#include <atomic>

#include "CliSound.h"
#include "Plugin.h"

namespace {

// Loads the plug-in on the first call of Sound() and keeps the result for the rest of the run, a
// failure included. Each command calls through the table, or reports the load error when there is
// none. This flag tells whether a load succeeded without starting one.
std::atomic<bool> soundLoaded{false};

const LoadedPlugin<CliSoundApi>& Sound() {
    static const LoadedPlugin<CliSoundApi> loaded = [] {
        LoadedPlugin<CliSoundApi> plugin = LoadPlugin<CliSoundApi>(kCliSoundPluginName, ORVEL_CLI_SOUND_ENTRY);
        soundLoaded = plugin.api != nullptr;
        // Done once, before a command can run, with the language current at that moment.
        if (plugin.api) plugin.api->useLanguage(CurrentLanguage());
        return plugin;
    }();
    return loaded;
}

Report NoSound() {
    Report report;
    report.outcome = CommandOutcome::kFileFailure;
    report.messages << TextOf("Sound", "Cannot load the sound plug-in: %1").Arg(Sound().error).Kind("sound-plugin-missing");
    return report;
}

}  // namespace

Report RunListen(CliContext& context, const QCommandLineParser& parser) {
    const CliSoundApi* api = Sound().api;
    return api ? api->listen(context, parser) : NoSound();
}

Report RunPlot(CliContext& context, const QCommandLineParser& parser) {
    const CliSoundApi* api = Sound().api;
    return api ? api->plot(context, parser) : NoSound();
}

Report RunRecord(CliContext& context, const QCommandLineParser& parser) {
    const CliSoundApi* api = Sound().api;
    return api ? api->record(context, parser) : NoSound();
}

// The flag is tested first, because Sound() would load the plug-in just to answer.
bool SoundOutputWasUsed() {
    // Without a command that loaded it, no sound was played.
    return soundLoaded && Sound().api->outputUsed();
}
