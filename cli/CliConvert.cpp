// convert: recordings into images, exactly as the window's import or converted.
#include "CliCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <cmath>

#include "AudioImage.h"
#include "CliUi.h"
#include "Gbk.h"
#include "ImageName.h"
#include "RecordingImport.h"
#include "SlotCapacity.h"
#include "WavImport.h"

namespace {

// What convert says beside its result: an image no empty module holds, a name the image header
// cannot carry as it is.
TextList ConvertWarnings(const QString& wav, const QString& image) {
    TextList warnings;
    QFile file(image);
    // The finished image is read back from disk, so this has to run after the conversion wrote it.
    // If it cannot be opened, a default check takes its place and the tests for Valid below decide
    // on that.
    const AudioImageCheck check =
        file.open(QIODevice::ReadOnly) ? CheckAudioImage(file) : AudioImageCheck{};
    if (check.result == ImageCheck::Valid && check.pages > kEmptyModulePages)
        warnings << TextOf("Convert", "Warning: the image has %1 pages and an empty module holds at most %2, so it "
                                     "cannot be downloaded")
                        .Arg(check.pages)
                        .Arg(kEmptyModulePages)
                        .Kind("image-too-large");
    const QString name = ImageNameFor(wav);
    bool exact = false;
    const QByteArray gbk = ToGbk(name, &exact);
    // The whole name was tried first; only when that was not exact does the loop look for the
    // character to blame. It stops at the first one, so a name with three such characters still
    // gives one warning.
    for (qsizetype i = 0; !exact && i < name.size(); ++i) {
        // A character outside the 16-bit range is two QChars and must be tried as a pair, since
        // half of it is no character. For "a" followed by an emoji, i = 0 takes one unit and i = 1
        // takes two; the length - 1 below then makes the next i 3.
        const qsizetype length = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        bool fits = false;
        ToGbk(character, &fits);
        if (!fits) {
            warnings << TextOf("Convert", "Warning: the character “%1” of the name has no GBK code; the module "
                                         "shows “?” for it")
                            .Arg(character)
                            .Kind("name-not-gbk");
            break;
        }
        i += length - 1;
    }
    // The limit counts GBK bytes, not characters: ten Chinese characters of two bytes each come to
    // 20. The shortened name is taken from the image's own header, which is why the image must be
    // Valid here.
    if (check.result == ImageCheck::Valid && gbk.size() > kImageNameMax)
        warnings << TextOf("Convert", "Warning: the name is longer than %1 bytes; in the module it is “%2”")
                        .Arg(kImageNameMax)
                        .Arg(FromGbk(check.header.ImageName))
                        .Kind("name-truncated");
    return warnings;
}



// A number option within low..high, or a usage error.
bool ParseDecibels(const QCommandLineParser& parser, const QString& name, double low, double high,
              double& value, Report& report) {
    bool ok = false;
    // Both ends of the range are allowed. Text that is not a number clears ok, and a NaN fails
    // both comparisons, so each ends in the usage error. value is overwritten even then, so the
    // caller must not use it after false.
    value = parser.value(name).toDouble(&ok);
    if (ok && value >= low && value <= high) return true;
    report.RefuseUsage(QStringLiteral("--%1 runs from %2 to %3: %4").arg(name).arg(low).arg(high).arg(parser.value(name)));
    return false;
}

}  // namespace

// Reads --loudness, --peak, --max-gain, --encoder, --trim, --dehum, --denoise and --strict, those
// the command takes; false with a usage error.
bool ParseRecordingOptions(const QCommandLineParser& parser, RecordingOptions& options, bool& strict,
                           Report& report) {
    const bool loudness = parser.isSet(QStringLiteral("loudness"));
    const bool peak = parser.isSet(QStringLiteral("peak"));
    // optionNames lists just the options that were given, so it can be asked about one that the
    // command does not define, where isSet would print a warning. --dehum and --denoise are asked
    // for in the same way below.
    strict = parser.optionNames().contains(QStringLiteral("strict"));
    if (loudness && !ParseDecibels(parser, QStringLiteral("loudness"), -70, 0, options.level.loudness, report))
        return false;
    if (peak && !ParseDecibels(parser, QStringLiteral("peak"), -60, 0, options.level.peak, report)) return false;
    if (parser.isSet(QStringLiteral("max-gain")) &&
        !ParseDecibels(parser, QStringLiteral("max-gain"), 0, 120, options.level.maxGain, report))
        return false;
    options.trim = parser.isSet(QStringLiteral("trim"));
    // With both --loudness and --peak given, loudness sets the mode, while the peak value read
    // above stays in options.level.peak beside it.
    options.level.mode = loudness ? LevelRequest::Mode::kLoudness
                         : peak   ? LevelRequest::Mode::kPeak
                                  : LevelRequest::Mode::kNone;
    if (parser.isSet(QStringLiteral("encoder"))) {
        const QString encoder = parser.value(QStringLiteral("encoder"));
        if (encoder != QLatin1String("standard") && encoder != QLatin1String("search")) {
            report.RefuseUsage(QStringLiteral("--encoder is standard or search: ") + encoder);
            return false;
        }
        // "standard" leaves options.encoder as the caller set it, so the default in
        // RecordingOptions decides what that means.
        if (encoder == QLatin1String("search")) options.encoder = AdpcmEncoderKind::kSearch;
    }
    if (parser.optionNames().contains(QStringLiteral("dehum"))) {
        const QString hz = parser.value(QStringLiteral("dehum"));
        if (hz != QLatin1String("50") && hz != QLatin1String("60")) {
            report.RefuseUsage(QStringLiteral("--dehum is 50 or 60: ") + hz);
            return false;
        }
        options.dehumHz = hz.toInt();
    }
    options.denoise = parser.optionNames().contains(QStringLiteral("denoise"));
    // These conflicts are tested last because they need the parsed values: --encoder standard goes
    // together with --strict, and only search is refused.
    if (strict && (loudness || peak || options.trim || options.encoder == AdpcmEncoderKind::kSearch)) {
        report.RefuseUsage(QStringLiteral("--strict converts as the window's import does: no --loudness, --peak, --trim or --encoder search"));
        return false;
    }
    if (strict && (options.dehumHz != 0 || options.denoise)) {
        report.RefuseUsage(QStringLiteral("--strict converts as the window's import does: no --dehum or --denoise"));
        return false;
    }
    return true;
}

namespace {

// JSON has no infinity or NaN, and a level in decibels can be either: the peak of pure silence is
// the logarithm of 0, minus infinity. Such a value becomes null, so the key is still there.
QJsonValue Finite(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// Names the limit for the JSON; kNone leaves the switch and gives null, so a reader can tell "not
// limited" from a missing key.
QJsonValue GainLimitName(GainLimit limit) {
    switch (limit) {
    case GainLimit::kCeiling: return QStringLiteral("ceiling");
    case GainLimit::kCap: return QStringLiteral("maxGain");
    case GainLimit::kNone: break;
    }
    return QJsonValue();
}

QJsonValue LevelledByName(LevelledBy by) {
    switch (by) {
    case LevelledBy::kLoudness: return QStringLiteral("loudness");
    case LevelledBy::kShortWord: return QStringLiteral("short-word");
    case LevelledBy::kPeak: return QStringLiteral("peak");
    case LevelledBy::kNone: break;
    }
    return QJsonValue();
}

// The stretches of damaged packets, filled with silence: each where it begins and ends, in
// seconds of the recording.
QJsonObject UndecodableFilledJson(const RecordingReport& report, const Text& message) {
    QJsonArray stretches;
    qint64 samples = 0;
    for (const FilledStretch& f : report.filled) {
        // Stretches filled for another reason are left out of both the list and the total.
        if (!f.undecodable) continue;
        stretches.append(QJsonObject{{QStringLiteral("from"), f.start / double(kSampleRate)},
                                     {QStringLiteral("to"), f.end / double(kSampleRate)}});
        // end is the first sample after the stretch: from 2 * kSampleRate to 3 * kSampleRate gives
        // "from" 2, "to" 3 and adds 1 to "seconds".
        samples += f.end - f.start;
    }
    return {{QStringLiteral("kind"), QString::fromLatin1(message.KindName())},
            {QStringLiteral("message"), Say(message)},
            {QStringLiteral("seconds"), samples / double(kSampleRate)},
            {QStringLiteral("stretches"), stretches}};
}

QJsonObject ReportJson(const RecordingReport& report) {
    const LevelReport& level = report.levelling;
    // These keys are written for every converted recording, and those that follow only when their
    // step applied. loudnessLufs is null for both NaN and infinity; loudnessMeasurable tells them
    // apart, being false for NaN alone.
    QJsonObject json{
        {QStringLiteral("format"), report.source.format},
        {QStringLiteral("codec"), report.source.codec},
        {QStringLiteral("rate"), report.source.rate},
        {QStringLiteral("channels"), report.source.channels},
        {QStringLiteral("sourceSeconds"), report.sourceSamples / double(kSampleRate)},
        {QStringLiteral("seconds"), report.samples / double(kSampleRate)},
        {QStringLiteral("samples"), report.samples},
        {QStringLiteral("gainDb"), report.gainDb},
        {QStringLiteral("peakDbfs"), Finite(report.peakDb)},
        {QStringLiteral("loudnessLufs"), Finite(report.loudness)},
        {QStringLiteral("clippedSamples"), report.clipped},
        {QStringLiteral("sourceClippedSamples"), report.sourceClipped},
        {QStringLiteral("sourceClippedInRuns"), report.sourceClippedInRuns},
        {QStringLiteral("skippedPackets"), report.skippedPackets},
        {QStringLiteral("endedEarly"), report.endedEarly},
        {QStringLiteral("encoder"), report.encoder == AdpcmEncoderKind::kSearch ? QStringLiteral("search")
                                                                                : QStringLiteral("standard")},
        {QStringLiteral("loudnessMeasurable"), !std::isnan(report.loudness)},
        {QStringLiteral("loudnessShortWord"), report.loudnessShortWord},
        {QStringLiteral("levelledBy"), LevelledByName(level.decision.by)},
        {QStringLiteral("maxGainDb"), level.maxGainDb},
        {QStringLiteral("gainLimitedBy"), GainLimitName(level.decision.limit)},
        {QStringLiteral("shortOfTargetDb"), level.decision.shortDb},
        {QStringLiteral("peaksHeld"), level.peaksHeld},
        {QStringLiteral("peaksHeldDb"), level.peaksHeldDb},
        {QStringLiteral("silence"), level.decision.silence},
        {QStringLiteral("levelledByPeak"), level.decision.byPeak},
        {QStringLiteral("nonNumberSamples"), level.nonNumbers},
        {QStringLiteral("dcOffset"), level.dcOffset},
        {QStringLiteral("dcRemoved"), level.dcRemoved}};
    const Text filled = UndecodableFilledWarning(report);
    if (!filled.IsEmpty()) json.insert(QStringLiteral("warnings"), QJsonArray{UndecodableFilledJson(report, filled)});
    if (level.trimmed) {
        json.insert(QStringLiteral("trimmedStart"), level.trimmedStart);
        json.insert(QStringLiteral("trimmedEnd"), level.trimmedEnd);
    }
    if (level.trimTooShort) json.insert(QStringLiteral("trimTooShort"), true);
    const HumNoiseReport& cleaned = report.humNoise;
    if (cleaned.dehumHz != 0) {
        json.insert(QStringLiteral("dehumHz"), cleaned.dehumHz);
        json.insert(QStringLiteral("humBeforeDbfs"), Finite(cleaned.humBeforeDb));
        json.insert(QStringLiteral("humAfterDbfs"), Finite(cleaned.humAfterDb));
    }
    // The block depends on denoise and reports denoised as a value of its own, so "denoised":
    // false differs from the key being absent.
    if (cleaned.denoise) {
        json.insert(QStringLiteral("denoised"), cleaned.denoised);
        json.insert(QStringLiteral("backgroundBeforeDbfs"), Finite(cleaned.backgroundBeforeDb));
        json.insert(QStringLiteral("backgroundAfterDbfs"), Finite(cleaned.backgroundAfterDb));
    }
    if (level.trimRefused) {
        json.insert(QStringLiteral("trimRefused"), true);
        json.insert(QStringLiteral("speechOverNoiseDb"), level.speechOverNoiseDb);
    }
    return json;
}

QJsonArray WarningsJson(const TextList& warnings) {
    QJsonArray json;
    for (const Text& warning : warnings)
        json.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(warning.KindName())},
                                {QStringLiteral("message"), Say(warning)}});
    return json;
}

// Two recordings of one base name would write one image, the second over the first: refused
// before anything is written.
bool OneImageEach(const QStringList& wavs, Report& report) {
    QHash<QString, QString> taken;  // image name -> the recording it is for
    for (const QString& wav : wavs) {
        const QString name = ImageNameFor(wav);
        // The same recording given twice is refused here too, as it gives the same name. The
        // comparison is by image name alone because all images of one run go into one folder.
        if (taken.contains(name)) {
            report.RefuseUsage(QStringLiteral("%1 and %2 would both become %3: convert them into different "
                                               "folders (--out)")
                                    .arg(taken.value(name), wav, name));
            return false;
        }
        taken.insert(name, wav);
    }
    return true;
}

// The folders mkpath makes for `folder`, deepest first, so that they can go again when nothing
// was written into them.
QStringList MissingFolders(const QString& folder) {
    QStringList missing;
    // Climbs from the folder to its parents until one exists: for /a/b/c with only /a there, the
    // list is /a/b/c, /a/b. cleanPath takes off a trailing slash, with which the first step up
    // would give the same folder again.
    for (QFileInfo at(QDir::cleanPath(QDir(folder).absolutePath())); !at.exists();
         at = QFileInfo(at.absolutePath()))
        missing << at.absoluteFilePath();
    return missing;
}

}  // namespace

// Checks the options and names first, then converts the recordings one by one into a single
// folder. A recording that fails does not stop the rest: each adds a message and an object to
// "files", and FirstFailure folds its outcome into the command's. A stop request ends the loop,
// and what was done until then is still reported.
Report RunConvert(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList wavs = context.recordings.isEmpty() ? parser.positionalArguments() : context.recordings;
    if (wavs.isEmpty()) {
        report.RefuseUsage(QStringLiteral("convert needs at least one recording"));
        return report;
    }
    RecordingOptions options;
    // Lets ConvertRecordingInto see a stop request within a recording. ConvertWavIntoFolder is not
    // given the options, so on that path the request is seen at the next turn of the loop.
    options.stop = context.stop;
    bool strict = false;
    // Both checks come before the folder is made, so a refused command line leaves nothing on
    // disk.
    if (!ParseRecordingOptions(parser, options, strict, report) || !OneImageEach(wavs, report)) return report;
    // Without options a recording the window's import takes gets exactly its image.
    const bool plain = options.level.mode == LevelRequest::Mode::kNone &&
                       options.encoder == AdpcmEncoderKind::kStandard && !options.trim && options.dehumHz == 0 &&
                       !options.denoise;
    // "bin" is appended with no separator, so appDir has to end in a slash.
    QString folder = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out"))
                                                         : context.appDir + QStringLiteral("bin");
    // Must be taken before mkpath; afterwards the folders exist and the list would be empty.
    const QStringList made = MissingFolders(folder);
    QDir().mkpath(folder);
    // The image path below is the folder and the name joined as plain text, so the slash has to be
    // there.
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    ProgressBoard board;
    QJsonArray files;
    for (const QString& wav : wavs) {
        // The recording at hand and those after it get no entry in "files"; the message names the
        // first one left out.
        if (context.stop.StopRequested()) {
            report.interrupted = true;
            report.messages << TextOf("Convert", "Interrupted: %1 and the files after it were not converted")
                                   .Arg(wav)
                                   .Kind("interrupted");
            break;
        }
        CliUi ui(context.yes, &board, QFileInfo(wav).fileName());
        // --strict takes the exact path whatever the recording is, so one the import does not take
        // fails there instead of being converted. Without it, the exact path needs both no options
        // and a WAV that passes the check; anything else goes through the converter.
        const bool exact = strict || (plain && CheckWavRecording(wav).kind == WavRefusalKind::kNone);
        // Filled by ConvertRecordingInto alone. After an exact conversion it still holds its
        // defaults, which is why the uses below ask for !exact.
        RecordingReport converted;
        const CommandResult result = exact ? ConvertWavIntoFolder(wav, folder, ui)
                                           : ConvertRecordingInto(wav, folder, options, ui, converted);
        const QString image = folder + ImageNameFor(wav);
        // An image that was kept gets a sentence of its own with its path and the kind image-kept;
        // other endings pass on the text of the result.
        const Text said = result.outcome == CommandOutcome::kNothing
                              ? TextOf("Convert", "%1: %2 exists, not replaced").Arg(wav).Arg(image).Kind("image-kept")
                              : TextOf("Convert", "%1: %2").Arg(wav).Arg(result.text);
        report.messages << said;
        // The image and how it was made only where one was made (or an old one kept).
        const bool written = result.outcome == CommandOutcome::kSuccess;
        // "image" is null after a failure but names the old file when that was kept. "conversion"
        // is null in both cases, since nothing was made in this run.
        QJsonObject file{{QStringLiteral("wav"), wav},
                         {QStringLiteral("image"), written || result.outcome == CommandOutcome::kNothing
                                                       ? QJsonValue(image)
                                                       : QJsonValue()},
                         {QStringLiteral("outcome"), OutcomeName(result.outcome)},
                         {QStringLiteral("message"), Say(result.text)},
                         {QStringLiteral("conversion"), !written ? QJsonValue()
                                                        : exact  ? QStringLiteral("exact")
                                                                 : QStringLiteral("converted")}};
        // The library's own words, beside the message in the user's.
        if (!result.detail.isEmpty()) file.insert(QStringLiteral("detail"), result.detail);
        const QString kind = QString::fromLatin1(said.KindName());
        // An ending without a kind leaves the key out rather than writing an empty string.
        if (!kind.isEmpty()) file.insert(QStringLiteral("kind"), kind);
        // Why the media libraries failed, where it is a common reason: damaged, no decoder, ...
        if (const char* reason = MediaReasonText(converted.reason, converted.source).KindName(); reason && !exact)
            file.insert(QStringLiteral("reason"), QString::fromLatin1(reason));
        // An image that was kept is not examined: the warnings are about files this run wrote.
        if (written) {
            TextList warnings;
            if (!exact) {
                report.messages << ConversionLines(converted, options.level);
                file.insert(QStringLiteral("report"), ReportJson(converted));
                warnings << ConversionWarnings(converted, options.level);
            }
            // One list feeds both the messages and the JSON, so the two cannot differ on the
            // image's warnings.
            const TextList imageWarnings = ConvertWarnings(wav, image);
            report.messages << imageWarnings;
            warnings << imageWarnings;
            // Every warning of the file by its kind, for scripts that count them.
            if (!warnings.isEmpty()) file.insert(QStringLiteral("warnings"), WarningsJson(warnings));
        }
        // The loop goes on after a failure, and a later success does not hide it: kSuccess,
        // kFileFailure, kSuccess ends as kFileFailure. A kept image also counts, so kNothing
        // followed by kSuccess stays kNothing.
        report.outcome = FirstFailure(report.outcome, result.outcome);
        files.append(file);
    }
    board.Finish();
    // Folders made for images that were never written go again (rmdir leaves any that are not empty).
    for (const QString& path : made)
        if (!QDir().rmdir(path)) break;
    // A conversion stopped part way has said so; the command ends as interrupted.
    if (context.stop.StopRequested()) report.interrupted = true;
    // Reached after an interruption as well, so a script still learns which recordings were done;
    // the usage errors above return without this key.
    report.data.insert(QStringLiteral("files"), files);
    return report;
}
