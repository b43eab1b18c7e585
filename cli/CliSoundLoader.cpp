// orvelctl's side of the sound plug-in: listen and plot load it when they run.
#include <mutex>

#include "CliSound.h"
#include "Plugin.h"

namespace {

struct SoundPlugin {
    const CliSoundApi* api = nullptr;
    QString error;  // why there is none
};

SoundPlugin LoadSound() {
    SoundPlugin loaded;
    const auto entry =
        reinterpret_cast<CliSoundEntry>(ResolvePlugin(kCliSoundPluginName, ORVEL_CLI_SOUND_ENTRY, loaded.error));
    if (!entry) return loaded;
    const CliSoundApi* api = entry();
    if (!api || api->abi != kCliSoundAbi || api->contextSize != sizeof(CliContext) ||
        api->reportSize != sizeof(Report)) {
        loaded.error = kCliSoundPluginName + QStringLiteral(": built for another version of this program");
        return loaded;
    }
    loaded.api = api;
    return loaded;
}

std::once_flag soundLoadOnce;
SoundPlugin soundPlugin;

const SoundPlugin& Sound() {
    std::call_once(soundLoadOnce, [] { soundPlugin = LoadSound(); });
    return soundPlugin;
}

Report NoSound() {
    Report report;
    report.outcome = CommandOutcome::kFileFailure;
    report.messages << QStringLiteral("无法加载声音组件：") + Sound().error;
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

bool SoundOutputWasUsed() {
    // Without a command that loaded it, no sound was played.
    return soundPlugin.api && soundPlugin.api->outputUsed();
}
