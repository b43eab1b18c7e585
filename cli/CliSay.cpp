// say: a text spoken into an image that stands in for its recording, or into a WAV.
#include "CliCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "CliUi.h"
#include "ImageDecode.h"
#include "ImageName.h"
#include "Placeholder.h"
#include "PromptScript.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "RecordingImport.h"
#include "SpokenImage.h"

namespace {

// Turns text into speech and the speech into module images, for a single text or for the rows of a
// script. RunSay handles one text and writes either an image or a WAV decoded from a temporary
// image; RunPlaceholders reads a script, has SpeakRow make an image for each row it reaches, and
// saves a slot list that points to them. Both refuse bad options before they speak, and both mark
// finished images as placeholders, so that other commands can tell them from recordings. Failures
// of speech are worded here, while the outcome itself comes from the conversion.
Text SpeechFailureText(const SpokenReport& spoken) {
    switch (spoken.speech) {
    case SpeechError::kNoSpeech:
        return TextOf("Say", "Speaking failed: the speech library (espeak-ng) could not be loaded").Kind("no-speech");
    case SpeechError::kNoVoice:
        return TextOf("Say", "Speaking failed: the speech library has no voice %1").Arg(spoken.voice).Kind("no-voice");
    case SpeechError::kNothing:
        return TextOf("Say", "Speaking failed: the text gave no sound").Kind("no-sound");
    case SpeechError::kFailed:
    case SpeechError::kNone: break;
    }
    // The general wording for a failure with no closer cause. kNone lands here too, but the
    // callers ask for a text only when there was a speech error.
    return TextOf("Say", "Speaking failed").Kind("speech-failed");
}

// --voice, or the one the text's letters call for; empty with a usage error.
QString SayVoice(const QCommandLineParser& parser, const QString& text, Report& report) {
    // Without --voice the text decides. RunPlaceholders passes an empty text, which does no harm
    // because it calls this only when --voice is set.
    if (!parser.isSet(QStringLiteral("voice"))) return VoiceForText(text);
    const QString voice = parser.value(QStringLiteral("voice"));
    if (kSpeechVoices.contains(voice)) return voice;
    report.RefuseUsage(TextOf("Usage", "--voice is one of %1: %2")
                           .Arg(kSpeechVoices.join(QStringLiteral(", ")))
                           .Arg(voice)
                           .Kind("unknown-voice"));
    // An empty voice tells the caller to stop; the refusal is already in the report.
    return {};
}

// One row of a script spoken into bin/ and marked; the row's entry for --json.
QJsonObject SpeakRow(const ScriptRow& row, const QString& voice, const QString& bin, const RecordingOptions& options,
                     bool yes, Report& report) {
    // The folder must end in a slash, as RunPlaceholders builds it, because the name is simply
    // appended.
    const QString image = bin + ScriptImageName(row);
    CliUi ui(yes);
    SpokenReport spoken;
    // The tests below go from cause to consequence. A speech error replaces the text but keeps the
    // outcome; kNothing means an existing image was kept; only a full success goes on to write the
    // mark, which happens inside the condition. If the mark cannot be written the row becomes a
    // file failure, so its image is not entered in the list as a finished placeholder.
    CommandResult result = SpeakIntoImage(row.text, voice, bin, row.name, options, ui, spoken);
    if (spoken.speech != SpeechError::kNone) {
        result.text = SpeechFailureText(spoken);
        result.detail = spoken.detail;
    } else if (result.outcome == CommandOutcome::kNothing) {
        result.text = TextOf("Output", "%1 exists, not replaced (add --yes to replace it)").Arg(image).Kind("output-exists");
    } else if (result.outcome == CommandOutcome::kSuccess && !MarkPlaceholder(image, row.text, voice)) {
        result = {CommandOutcome::kFileFailure,
                  TextOf("Say", "Writing the placeholder mark failed: %1").Arg(PlaceholderMarkPath(image)).Kind("mark-failed")};
    }
    QJsonObject file{{QStringLiteral("number"), row.number},
                     {QStringLiteral("image"), image},
                     {QStringLiteral("voice"), voice},
                     {QStringLiteral("outcome"), OutcomeName(result.outcome)}};
    if (result.outcome == CommandOutcome::kSuccess) {
        // The divisor is made a double so that the part of a second is not lost.
        const double seconds = spoken.recording.samples / double(kSampleRate);
        file.insert(QStringLiteral("seconds"), seconds);
        report.messages << TextOf("Say", "File number %1: %2 spoken in %3, %4 s")
                               .Arg(row.number)
                               .Arg(image)
                               .Arg(voice)
                               .Arg(QString::number(seconds, 'f', 2));
    } else {
        report.messages << TextOf("Say", "File number %1: %2").Arg(row.number).Arg(result.text);
        if (!result.Kind().isEmpty()) file.insert(QStringLiteral("kind"), result.Kind());
        if (!result.detail.isEmpty()) file.insert(QStringLiteral("detail"), result.detail);
        // A failed row adds to the report's outcome but does not end the run; the caller goes on
        // with the next row.
        report.outcome = FirstFailure(report.outcome, result.outcome);
    }
    return file;
}

}  // namespace

// Options, script and existing list are all checked before the first word is spoken, so a mistake
// in one of them leaves no images behind. After that the work goes row by row, and the list is
// saved with whatever was finished.
Report RunPlaceholders(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QString scriptPath = parser.positionalArguments().value(0);
    RecordingOptions options;
    options.stop = context.stop;
    bool strict = false;
    QString voice;
    // Voice is assigned within the condition and stays empty when --voice is not given. That
    // emptiness later means that each row's own text picks its voice.
    if (parser.isSet(QStringLiteral("voice")) && (voice = SayVoice(parser, QString(), report)).isEmpty()) return report;
    if (!ParseRecordingOptions(parser, options, strict, report)) return report;
    const ScriptResult read = ReadPromptScript(scriptPath);
    if (!read.Ok()) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << ScriptFaultsText(read);
        if (!read.detail.isEmpty()) report.data.insert(QStringLiteral("detail"), read.detail);
        return report;
    }
    const QString dir = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : context.appDir;
    // Made absolute, so the paths stored in the list do not depend on the folder the command was
    // started from.
    const QString bin = QDir(dir).absoluteFilePath(QStringLiteral("bin")) + QLatin1Char('/');
    // Named after the script unless --list says otherwise: prompts.txt gives prompts.lst in the
    // chosen folder, and a.b.txt gives a.b.lst, as only the last suffix is dropped.
    const QString listPath = parser.isSet(QStringLiteral("list"))
                                 ? parser.value(QStringLiteral("list"))
                                 : QDir(dir).filePath(QFileInfo(scriptPath).completeBaseName() + QStringLiteral(".lst"));
    // The list keeps the slots the script does not name.
    SlotList slots;
    const SlotListError unreadable = ReadSlotPaths(slots, listPath);
    // Going on without the old entries would lose them when the list is saved, so an unreadable
    // list ends the command here.
    if (unreadable.Failed()) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << SlotListErrorText(unreadable);
        return report;
    }
    QDir().mkpath(bin);
    QJsonArray files;
    for (const ScriptRow& row : read.script.rows) {
        // Looked at between rows. The loop is left rather than the function, so the rows already
        // spoken still reach the saved list.
        if (context.stop.StopRequested()) {
            report.interrupted = true;
            break;
        }
        const QJsonObject file =
            SpeakRow(row, voice.isEmpty() ? VoiceForText(row.text) : voice, bin, options, context.yes, report);
        // The outcome is read back from the row's JSON entry. A row that failed leaves its slot as
        // the old list had it, but its entry still goes into the report.
        if (file.value(QStringLiteral("outcome")).toString() == OutcomeName(CommandOutcome::kSuccess))
            slots.Fill(row.number, file.value(QStringLiteral("image")).toString(), 0);
        files.append(file);
    }
    // Saved after failed rows and after an interruption too, so the images already made are not
    // left without a list.
    const SlotListError unsaved = SaveSlotList(slots, listPath);
    if (unsaved.Failed()) {
        report.outcome = FirstFailure(report.outcome, CommandOutcome::kFileFailure);
        report.messages << SlotListErrorText(unsaved);
    }
    report.data.insert(QStringLiteral("files"), files);
    report.data.insert(QStringLiteral("list"), listPath);
    return report;
}

// Checks the request, speaks into an image, then marks that image or decodes it to a WAV. Problems
// with the text, the output name, the voice or the options come back before a folder is made.
Report RunSay(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QString text = parser.positionalArguments().value(0);
    const QString out = parser.value(QStringLiteral("out"));
    // The suffix decides the kind of output and is compared with case: .BIN is neither an image
    // nor a WAV here and is refused.
    const bool toImage = out.endsWith(QLatin1String(".bin"));
    if (text.trimmed().isEmpty()) {
        report.RefuseUsage(TextOf("Usage", "say needs a text that is not empty").Kind("empty-text"));
        return report;
    }
    // A name that is nothing but a suffix, such as ".bin", has an empty base name and is refused,
    // as is a missing --out.
    if (QFileInfo(out).completeBaseName().isEmpty() || (!toImage && !out.endsWith(QLatin1String(".wav")))) {
        report.RefuseUsage(TextOf("Usage", "say needs --out FILE.bin (an image) or FILE.wav: %1").Arg(out).Kind("wrong-output"));
        return report;
    }
    const QString voice = SayVoice(parser, text, report);
    RecordingOptions options;
    options.stop = context.stop;
    bool strict = false;
    // The voice is tested first, so a refused voice is not followed by complaints about other
    // options.
    if (voice.isEmpty() || !ParseRecordingOptions(parser, options, strict, report)) return report;
    // A WAV is asked about here because SpeakIntoImage sees only the temporary image and would not
    // notice an existing WAV.
    if (!toImage && !MayWriteOutput(context, QStringList(), out, Text(), report)) return report;

    // An image is converted where it goes (asking before it replaces one); a WAV is what the
    // module plays of an image made on the side.
    const QFileInfo target(out);
    // The folder is deleted with this object at the end of the function, so it must outlive the
    // decoding to WAV below.
    QTemporaryDir aside;
    QDir().mkpath(target.absolutePath());
    // For a/b.bin the image is a/b.bin itself. For a/b.wav it is b.bin in the temporary folder,
    // decoded to a/b.wav afterwards.
    QString folder = toImage ? target.absolutePath() : aside.path();
    folder += QLatin1Char('/');
    const QString name = target.completeBaseName();
    const QString image = folder + name + QStringLiteral(".bin");
    ProgressBoard board;
    CliUi ui(context.yes, &board, target.fileName());
    SpokenReport spoken;
    CommandResult result = SpeakIntoImage(text, voice, folder, name, options, ui, spoken);
    board.Finish();
    // Output and voice go in before the outcome is looked at, so a failure reports them too.
    report.data.insert(QStringLiteral("out"), out);
    report.data.insert(QStringLiteral("voice"), voice);
    // Speech errors go first, then a kept image, then the step that follows a success: the mark
    // for an image, the decoding for a WAV. Either of these can still turn the success into a
    // failure.
    if (spoken.speech != SpeechError::kNone) {
        result.text = SpeechFailureText(spoken);
        result.detail = spoken.detail;
    } else if (result.outcome == CommandOutcome::kNothing) {
        result.text = TextOf("Output", "%1 exists, not replaced (add --yes to replace it)")
                          .Arg(out)
                          .Kind("output-exists");
    } else if (result.outcome == CommandOutcome::kSuccess && toImage &&
               !MarkPlaceholder(image, text, voice)) {
        result = {CommandOutcome::kFileFailure,
                  TextOf("Say", "Writing the placeholder mark failed: %1").Arg(PlaceholderMarkPath(image)).Kind("mark-failed")};
    } else if (result.outcome == CommandOutcome::kSuccess && !toImage) {
        const CommandResult decoded = DecodeImageToWav(image, out);
        // The decoding's result is taken over only if it failed; otherwise the success of the
        // conversion stands.
        if (decoded.outcome != CommandOutcome::kSuccess) result = decoded;
    }
    report.outcome = result.outcome;
    if (result.outcome != CommandOutcome::kSuccess) {
        report.messages << result.text;
        if (!result.Kind().isEmpty()) report.data.insert(QStringLiteral("kind"), result.Kind());
        if (!result.detail.isEmpty()) report.data.insert(QStringLiteral("detail"), result.detail);
        return report;
    }
    // From here on the output is complete, and the figures are those of the conversion, with the
    // length of the speech itself given apart as spokenSeconds.
    const RecordingReport& made = spoken.recording;
    report.messages << TextOf("Say", "%1: spoken in %2, %3 s").Arg(out).Arg(voice).Arg(QString::number(made.samples / double(kSampleRate), 'f', 2));
    report.messages << ConversionLines(made, options.level);
    // True for an image alone, since a WAV gets no placeholder mark.
    report.data.insert(QStringLiteral("placeholder"), toImage);
    report.data.insert(QStringLiteral("spokenSeconds"), spoken.spokenSeconds);
    report.data.insert(QStringLiteral("seconds"), made.samples / double(kSampleRate));
    report.data.insert(QStringLiteral("samples"), made.samples);
    report.data.insert(QStringLiteral("gainDb"), made.gainDb);
    return report;
}
