#pragma once

#include <cstddef>

#include "CliCommands.h"

// listen, plot and record need Qt Multimedia and Qt Gui, whose libraries (PulseAudio and its codecs
// among them) take longer to load than the rest of orvelctl: they live in the plug-in
// orvelctl-sound, loaded when one of them runs. RunListen, RunPlot and RunRecord hand on to it.

Report ListenCommand(CliContext& context, const QCommandLineParser& parser);
Report PlotCommand(CliContext& context, const QCommandLineParser& parser);
Report RecordCommand(CliContext& context, const QCommandLineParser& parser);

// Whether the sound output was opened: such a program ends without the libraries' teardown.
bool SoundOutputWasUsed();

constexpr int kCliSoundAbi = 3;  // raised when the table or the meaning of a field changes
struct CliSoundApi {
    // A plug-in of another build may pass structures of another shape: it is refused, not called.
    int abi = kCliSoundAbi;
    size_t contextSize = sizeof(CliContext);
    size_t reportSize = sizeof(Report);
    Report (*listen)(CliContext& context, const QCommandLineParser& parser) = nullptr;
    Report (*plot)(CliContext& context, const QCommandLineParser& parser) = nullptr;
    Report (*record)(CliContext& context, const QCommandLineParser& parser) = nullptr;
    bool (*outputUsed)() = nullptr;
    // The plug-in says its texts from catalogues of its own: in the program's language.
    void (*useLanguage)(Language language) = nullptr;

    bool IsOfThisBuild() const {
        return abi == kCliSoundAbi && contextSize == sizeof(CliContext) && reportSize == sizeof(Report);
    }
};
#define ORVEL_CLI_SOUND_ENTRY "OrvelCliSoundApi"
inline const QString kCliSoundPluginName = QStringLiteral("orvelctl-sound");
