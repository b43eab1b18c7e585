// decode: an image back into the recording the module plays.
#include "CliCommands.h"

#include "ImageDecode.h"

// Turns an image into a WAV file in two steps: MayWriteOutput must agree to the output path, and
// only then is DecodeImageToWav called. Both positional arguments must be present, since they are
// read without a count.
Report RunDecode(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    if (!MayWriteOutput(context, paths[0], paths[1],
                        TextOf("DecodedWav", "Writing the WAV file failed: the output is the image itself: %1")
                            .Arg(paths[1])
                            .Kind("output-is-input"),
                        report))
        return report;
    const CommandResult result = DecodeImageToWav(paths[0], paths[1]);
    report.outcome = result.outcome;
    report.messages << (result.outcome == CommandOutcome::kSuccess
                            ? TextOf("DecodedWav", "%1: %2").Arg(result.text).Arg(paths[1])
                            : result.text);
    // Set after a failed decode too; the outcome tells whether it went well.
    report.data.insert(QStringLiteral("wav"), paths[1]);
    return report;
}
