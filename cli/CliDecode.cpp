// decode: an image back into the recording the module plays.
#include "CliCommands.h"

#include "ImageDecode.h"

Report RunDecode(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    if (!MayWriteOutput(context, paths[0], paths[1],
                        QStringLiteral("写入WAV文件失败：输出文件就是音频文件本身：") + paths[1], report))
        return report;
    const CommandResult result = DecodeImageToWav(paths[0], paths[1]);
    report.outcome = result.outcome;
    report.messages << (result.outcome == CommandOutcome::kSuccess
                            ? Say(result.text) + QStringLiteral("：") + paths[1]
                            : Say(result.text));
    report.data.insert(QStringLiteral("wav"), paths[1]);
    return report;
}
