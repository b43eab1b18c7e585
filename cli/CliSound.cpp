// listen and plot: an image heard and seen before it goes into a module.
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <cmath>
#include <memory>

#include "AudioImage.h"
#include "CliCommands.h"
#include "CliDownload.h"
#include "CliSound.h"
#include "CliUi.h"
#include "Files.h"
#include "ImageDecode.h"
#include "SlotList.h"
#include "SoundPlayer.h"
#include "Waveform.h"
#include "WavImport.h"

namespace {

// Plays images through a sound output, writes them to a WAV, or draws their waveform, treating
// several images as one continuous sentence. ListenCommand gathers the images, drops those that do
// not decode, joins the rest with the wanted gap, and either writes the result or hands it to
// PlayToEnd. PlayToEnd waits in an event loop while a timer shows progress and watches for a stop;
// the samples played by then are set against each image's place in the sentence to tell which were
// heard in full. PlotCommand is stricter: one image that does not decode ends it without a
// picture.
constexpr int kListenTickMs = 50;  // progress and Ctrl-C are looked at this often
const QSize kDefaultPlotSize(1000, 250);

// The default output is starred, and the id stands first on the line. Finding no output counts as
// a device failure, with an empty array still in the data.
void ListOutputs(Report& report) {
    QJsonArray outputs;
    for (const QAudioDevice& device : SoundOutputs()) {
        const QString id = QString::fromUtf8(device.id());
        report.lines << (device.isDefault() ? QStringLiteral("* ") : QStringLiteral("  ")) + id +
                            QLatin1Char('\t') + device.description();
        outputs.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("description"), device.description()},
                                   {QStringLiteral("default"), device.isDefault()}});
    }
    report.data.insert(QStringLiteral("devices"), outputs);
    if (outputs.isEmpty()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << SoundText::kNoOutputs;
    }
}

// kRefused is playback that did not start, kBroken playback that failed after it started. Both
// come with an error text and are one device failure to ListenCommand; the other two are told
// apart to find how far the sound got.
enum class Played { kToTheEnd, kStopped, kRefused, kBroken };

// Plays one image's samples to their end, or until Ctrl-C, with the progress line in `ui`.
Played PlayToEnd(SoundPlayer& player, const SoundPlayer::Samples& samples,
                 const QAudioDevice& output, CliUi& ui, const CliContext& context, Text& error) {
    const PlayResult started = player.Play(samples, output);
    if (!started.Playing()) {
        // Returns before the progress line is begun, so a refused start leaves none behind.
        error = started.message;
        return Played::kRefused;
    }
    const int steps = static_cast<int>(samples->size());
    ui.BeginLongOperation(steps);
    bool stopped = false;
    QEventLoop loop;
    // The loop ends through Finished, so the stop in the timer below relies on the player to
    // signal that as well once it is stopped.
    QObject::connect(&player, &SoundPlayer::Finished, &loop, &QEventLoop::quit);
    QTimer tick;
    // Captures locals by reference, which holds because the loop runs within this function and the
    // timer goes when it returns. After a stop the progress is left where it was.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (context.stop.StopRequested()) {
            stopped = true;
            player.Stop();
            return;
        }
        ui.ShowProgress(static_cast<int>(player.PlayedSamples()));
    });
    tick.start(kListenTickMs);
    loop.exec();
    // Tested before the stop, so a device that failed is reported as such even if Ctrl-C came at
    // the same moment.
    if (player.Failed()) {
        error = player.FailureMessage();
        return Played::kBroken;
    }
    // The last tick may lie up to 50 ms before the end, so the progress line is filled up by hand,
    // but not after a stop.
    if (!stopped) ui.ShowProgress(steps);
    return stopped ? Played::kStopped : Played::kToTheEnd;
}

// --size WIDTHxHEIGHT.
bool PlotSize(const QCommandLineParser& parser, QSize& size, Report& report) {
    // Set first, so the caller has a usable size when the option is absent.
    size = kDefaultPlotSize;
    if (!parser.isSet(QStringLiteral("size"))) return true;
    const QString text = parser.value(QStringLiteral("size"));
    // At most five digits a side keeps the numbers at 99999 or below, so toInt cannot overflow
    // before the range is checked.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(text);
    if (match.hasMatch()) size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    const auto fits = [](int side, int most) { return side >= kPictureMinSide && side <= most; };
    // The match is tested again because text of the wrong form leaves the default in size, which
    // could pass the range test by itself.
    if (match.hasMatch() && fits(size.width(), kPictureMaxWidth) && fits(size.height(), kPictureMaxHeight))
        return true;
    report.RefuseUsage(QStringLiteral("--size is WIDTHxHEIGHT, from %1x%1 to %2x%3 pixels: ")
                           .arg(kPictureMinSide)
                           .arg(kPictureMaxWidth)
                           .arg(kPictureMaxHeight) +
                       text);
    return false;
}

}  // namespace

namespace {

constexpr int kMostSentenceFiles = 8;  // what the module's multi-file play takes
constexpr int kMostGapMs = 10000;

// The images a sentence is made of: the arguments, or with --list the files of the numbers given,
// as the module's multi-file play would take them. False with a refusal in the report.
bool SentenceImages(const QCommandLineParser& parser, QStringList& images, Report& report) {
    // Without --list the arguments are paths and their number is not limited; with it they are
    // slot numbers, 1 to 8 of them. The order given is kept, and a number given twice is played
    // twice.
    const QStringList arguments = parser.positionalArguments();
    if (!parser.isSet(QStringLiteral("list"))) {
        images = arguments;
        if (images.isEmpty()) report.RefuseUsage(QStringLiteral("listen needs at least one image"));
        return !images.isEmpty();
    }
    if (arguments.isEmpty() || arguments.size() > kMostSentenceFiles) {
        report.RefuseUsage(QStringLiteral("listen --list takes 1 to %1 file numbers").arg(kMostSentenceFiles));
        return false;
    }
    SlotList slots;
    if (!LoadDownloadList(parser.value(QStringLiteral("list")), slots, report)) return false;
    for (const QString& argument : arguments) {
        bool ok = false;
        const int number = argument.toInt(&ok);
        if (!ok || number < 1 || number > kSlotCount) {
            report.RefuseUsage(QStringLiteral("a file number is 1 to %1: ").arg(kSlotCount) + argument);
            return false;
        }
        // The number itself is valid here, so an empty slot is a file failure and not a usage
        // error.
        if (slots.Slot(number).IsEmpty()) {
            report.outcome = CommandOutcome::kFileFailure;
            report.messages << TextOf("Listen", "File number %1 has no image: %2")
                                   .Arg(number)
                                   .Arg(parser.value(QStringLiteral("list")))
                                   .Kind("slot-empty");
            return false;
        }
        images << slots.Slot(number).path;
    }
    return true;
}

// --gap MS between the images of a sentence, in samples.
bool GapSamples(const QCommandLineParser& parser, size_t& gap, Report& report) {
    // Zero is also the result without --gap, so the caller needs no separate case.
    gap = 0;
    if (!parser.isSet(QStringLiteral("gap"))) return true;
    bool ok = false;
    const int ms = parser.value(QStringLiteral("gap")).toInt(&ok);
    if (!ok || ms < 0 || ms > kMostGapMs) {
        report.RefuseUsage(QStringLiteral("--gap is 0 to %1 milliseconds: ").arg(kMostGapMs) +
                           parser.value(QStringLiteral("gap")));
        return false;
    }
    // Widened before multiplying, and divided last so that short gaps are not rounded away. 250 ms
    // becomes a quarter of kSampleRate, rounded down to a whole sample.
    gap = static_cast<size_t>(ms) * kSampleRate / 1000;
    return true;
}

// The sentence of the images that decode, each that does not said and left out.
DecodedSentence DecodeWhatDecodes(const QStringList& images, size_t gap, QStringList& decodedImages, Report& report) {
    // Grows in step with decodedImages: an image enters both or neither. ListenCommand relies on
    // this when it uses one index for the names and for the sentence's starts.
    DecodedSentence sentence;
    for (const QString& image : images) {
        DecodedImage decoded;
        const CommandResult loaded = DecodeImage(image, decoded);
        if (loaded.outcome != CommandOutcome::kSuccess) {
            report.messages << loaded.text;
            // The failure stays in the outcome even when the other images play to the end.
            report.outcome = FirstFailure(report.outcome, loaded.outcome);
            continue;
        }
        AppendToSentence(sentence, decoded, gap);
        decodedImages << image;
    }
    return sentence;
}

}  // namespace

// Goes from cheap checks to slow work: options, permission to write, decoding, then the device.
// With --out nothing is played and no sound output is needed.
Report ListenCommand(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    if (parser.isSet(QStringLiteral("list-devices"))) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(QStringLiteral("device")))
            report.RefuseUsage(QStringLiteral("--list-devices takes no images and no --device"));
        else
            ListOutputs(report);
        return report;
    }
    QStringList images;
    size_t gap = 0;
    if (!SentenceImages(parser, images, report) || !GapSamples(parser, gap, report)) return report;
    const QString out = parser.value(QStringLiteral("out"));
    // The images are passed along so that an output which is one of them is refused before it
    // could be overwritten.
    if (!out.isEmpty() &&
        !MayWriteOutput(context, images, out,
                        TextOf("DecodedWav", "Writing the WAV file failed: the output is the image itself: %1")
                            .Arg(out)
                            .Kind("output-is-input"),
                        report))
        return report;
    QStringList decodedImages;
    const DecodedSentence sentence = DecodeWhatDecodes(images, gap, decodedImages, report);
    // The reasons are already in the report, one message for each image that did not decode.
    if (decodedImages.isEmpty()) return report;
    if (!out.isEmpty()) {
        const CommandResult written = WriteSamplesToWav(sentence.samples, out);
        // Combined with the earlier outcome, so a WAV written without some of its images does not
        // count as a full success.
        report.outcome = FirstFailure(report.outcome, written.outcome);
        report.messages << (written.outcome == CommandOutcome::kSuccess
                                ? TextOf("DecodedWav", "%1: %2").Arg(written.text).Arg(out)
                                : written.text);
        report.lines << Say(TextOf("Listen", "Files: %1, length: %2")
                                .Arg(static_cast<int>(decodedImages.size()))
                                .Arg(DurationText(sentence.samples.size())));
        report.data.insert(QStringLiteral("wav"), out);
        report.data.insert(QStringLiteral("seconds"), static_cast<double>(sentence.samples.size()) / kSampleRate);
        return report;
    }
    const QString name = parser.value(QStringLiteral("device"));
    const QAudioDevice output = FindSoundOutput(name);
    if (output.isNull()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        // The name is blamed only if one was given and there are outputs to choose from. The
        // constant is copied first, because Arg changes the text it is called on.
        report.messages << (name.isEmpty() || SoundOutputs().isEmpty() ? SoundText::kNoOutput
                                                                       : Text(SoundText::kNoSuchOutput).Arg(name));
        return report;
    }
    // Decoding may take a while; a stop asked for during it is honoured before the sound begins.
    if (context.stop.StopRequested()) {
        report.interrupted = true;
        report.messages << TextOf("Listen", "Interrupted: %1 and the files after it were not played")
                               .Arg(decodedImages.first())
                               .Kind("interrupted");
        return report;
    }
    // One stream, as the module plays several files in a row: no gap but the images' own and --gap.
    ProgressBoard board;
    SoundPlayer player;
    CliUi ui(false, &board,
             decodedImages.size() == 1 ? QFileInfo(decodedImages.first()).fileName()
                                       : Say(TextOf("Listen", "%1 files").Arg(static_cast<int>(decodedImages.size()))));
    Text error;
    // Shared ownership lets the player hold the samples by itself. The sentence keeps its own
    // copy, whose size and starts are still used after playback.
    const auto samples = std::make_shared<const std::vector<int16_t>>(sentence.samples);
    const Played how = PlayToEnd(player, samples, output, ui, context, error);
    // Ends the progress line before the messages about the result are added.
    board.Finish();
    if (how == Played::kRefused || how == Played::kBroken) {
        report.messages << error;
        report.outcome = CommandOutcome::kDeviceFailure;
        return report;
    }
    // After normal playback the full length is taken rather than the player's count, so the last
    // image cannot appear cut short.
    const size_t reached = how == Played::kStopped ? static_cast<size_t>(player.PlayedSamples()) : samples->size();
    QJsonArray played;
    for (int i = 0; i < decodedImages.size(); ++i) {
        const size_t from = sentence.starts[static_cast<size_t>(i)];
        // The next image's start lies after the gap, so the gap is taken off to find this one's
        // end. With starts 0 and 5000 and a gap of 1000 samples the first image ends at 4000; the
        // last ends with the sentence.
        const size_t to = i + 1 < decodedImages.size() ? sentence.starts[static_cast<size_t>(i) + 1] - gap
                                                       : sentence.samples.size();
        // Stopped at sample 4500 in that example, the first image counts as played although the
        // gap was cut. The second is reported as interrupted, and the images after it are not
        // named.
        if (how == Played::kStopped && reached < to) {
            report.interrupted = true;
            report.messages << TextOf("Listen", "Interrupted: %1 was not played to the end")
                                   .Arg(decodedImages[i])
                                   .Kind("interrupted");
            break;
        }
        report.messages << TextOf("Listen", "%1: played (%2)").Arg(decodedImages[i]).Arg(DurationText(to - from));
        played.append(decodedImages[i]);
    }
    report.data.insert(QStringLiteral("played"), played);
    return report;
}

// Collects usage errors first, then asks about the output, decodes, and draws. The last argument
// is the picture and those before it are the images, so at least two are needed.
Report PlotCommand(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    QSize size;
    QByteArray format;
    if (paths.size() < 2) {
        report.RefuseUsage(QStringLiteral("plot needs at least one image and the picture file to write"));
    } else if (format = PictureFormatFor(paths.last()); format.isEmpty()) {
        report.RefuseUsage(QStringLiteral("plot writes PNG, JPEG or BMP (.png, .jpg, .jpeg, .bmp): ") + paths.last());
    } else {
        // The return value can be ignored because a refusal is in the report, where the test below
        // finds it together with the other two.
        PlotSize(parser, size, report);
    }
    if (report.RefusedUsage()) return report;
    const QString pictureFile = paths.last();
    const QStringList images = paths.mid(0, paths.size() - 1);
    // Made early because it serves twice: for an output that is one of the images, and for a write
    // that fails later.
    const Text writeFailed = TextOf("Plot", "Writing the %1 file failed: %2")
                                 .Arg(QString::fromLatin1(format))
                                 .Arg(pictureFile)
                                 .Kind("picture-write-failed");
    if (!MayWriteOutput(context, images, pictureFile, writeFailed, report)) return report;
    // Several images are one sentence, as the module plays them in a row, a mark at each join.
    DecodedSentence decoded;
    // No gap is added, so the picture shows the images' own samples end to end.
    const CommandResult loaded = DecodeSentence(images, 0, decoded);
    if (loaded.outcome != CommandOutcome::kSuccess) {
        report.outcome = loaded.outcome;
        report.messages << loaded.text;
        return report;
    }
    const std::vector<int16_t>& samples = decoded.samples;
    // The first start is the beginning of the picture and not a join, so it is skipped. There is
    // at least one image here, which makes begin() + 1 valid; a single image gives no marks.
    const std::vector<size_t> joins(decoded.starts.begin() + 1, decoded.starts.end());
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure in
    // drawing or writing leaves an earlier picture as it was.
    QSaveFile picture(pictureFile);
    if (!picture.open(QIODevice::WriteOnly) ||
        !WaveformImage(samples.data(), samples.size(), size, joins).save(&picture, format.constData()) ||
        !FlushAndCommit(picture)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << writeFailed;
        return report;
    }
    // Measured on the joined samples, so it is the highest peak among the images.
    const double peak = PeakDbfs(samples.data(), samples.size());
    report.messages << TextOf("Plot", "Done: waveform picture written: %1").Arg(pictureFile);
    report.lines << Say(TextOf("Plot", "Length: %1  pages: %2  peak: %3")
                            .Arg(DurationText(samples.size()))
                            .Arg(decoded.pages)
                            .Arg(PeakText(peak)));
    report.data.insert(QStringLiteral("picture"), pictureFile);
    report.data.insert(QStringLiteral("seconds"), static_cast<double>(samples.size()) / kSampleRate);
    report.data.insert(QStringLiteral("pages"), decoded.pages);
    // Silence has a peak of minus infinity, which JSON cannot hold, so the entry is left out.
    if (!std::isinf(peak)) report.data.insert(QStringLiteral("peakDbfs"), peak);
    return report;
}
