// record: a prompt recorded at the desk from the sound input, into an image.
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "CliSound.h"
#include "CliUi.h"
#include "SoundRecorder.h"
#include "Take.h"
#include "Waveform.h"

namespace {

// Takes sound from the input into memory and turns it into an image once the take has ended. The
// option and the output file are checked before the input is opened, so a refusal costs no take.
// Recording runs in a local event loop, where Enter, the timer and the recorder itself can end it.
// A failed or interrupted take returns before the conversion, which is the step given the output
// file.
constexpr int kRecordTickMs = 50;  // --seconds and Ctrl-C are looked at this often
// Integer division drops a part of a second, so the highest --seconds accepted still fits in an
// image.
constexpr int kMostSeconds = static_cast<int>(kMaxRecordingSamples / kSampleRate);

// --seconds N, 0 when not given (until Enter).
bool TakeSeconds(const QCommandLineParser& parser, int& seconds, Report& report) {
    seconds = 0;
    if (!parser.isSet(QStringLiteral("seconds"))) return true;
    bool ok = false;
    seconds = parser.value(QStringLiteral("seconds")).toInt(&ok);
    // An explicit 0 is refused, because 0 means no time limit to RecordUntilStopped; "5s" is
    // refused too, as toInt takes no trailing letters.
    if (ok && seconds >= 1 && seconds <= kMostSeconds) return true;
    report.RefuseUsage(QStringLiteral("--seconds is 1 to %1: ").arg(kMostSeconds) + parser.value(QStringLiteral("seconds")));
    return false;
}

// Records until Enter on standard input, `seconds` (when not 0), Ctrl-C, the input's failure
// or the longest take an image holds. False when Ctrl-C ended it.
bool RecordUntilStopped(SoundRecorder& recorder, int seconds, const CliContext& context) {
    bool interrupted = false;
    QEventLoop loop;
    // The one way out of the loop: Enter and the timer only call Stop() and rely on this signal to
    // follow.
    QObject::connect(&recorder, &SoundRecorder::Stopped, &loop, &QEventLoop::quit);
    QSocketNotifier enter(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&enter, &QSocketNotifier::activated, &loop, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            enter.setEnabled(false);  // no more input (a closed or empty standard input): no Enter to wait for
            return;
        }
        // Input without a newline is read and dropped. What is left of a line over 256 bytes wakes
        // the notifier again.
        if (memchr(buffer, '\n', static_cast<size_t>(got))) recorder.Stop();
    });
    // The length is counted in samples received, not by the clock: with --seconds 5 the take ends
    // at the first tick that finds 5 * kSampleRate samples or more, so it may run slightly over.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (context.stop.StopRequested()) {
            interrupted = true;
            recorder.Stop();
        } else if (seconds > 0 && recorder.Samples().size() >= static_cast<size_t>(seconds) * kSampleRate) {
            recorder.Stop();
        }
    });
    tick.start(kRecordTickMs);
    // A recorder that has already stopped may have sent its signal before the loop ran, and exec()
    // would then wait for good.
    if (recorder.IsRecording()) loop.exec();
    return !interrupted;
}

// JSON has no infinity or NaN, so such a level, as the decibels of pure silence would be, becomes
// null.
QJsonValue Finite(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

}  // namespace

Report RecordCommand(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QString out = parser.value(QStringLiteral("out"));
    int seconds = 0;
    if (out.isEmpty()) {
        report.RefuseUsage(QStringLiteral("record needs --out FILE.bin"));
        return report;
    }
    if (!TakeSeconds(parser, seconds, report)) return report;
    if (!MayWriteOutput(context, QStringList(), out, Text(), report)) return report;
    SoundRecorder recorder;
    // An empty text means that recording has begun.
    const Text refused = recorder.Start();
    if (!refused.IsEmpty()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << refused;
        return report;
    }
    // Said only to someone at a terminal, where Enter means something.
    if (!context.json && isatty(STDIN_FILENO))
        std::fprintf(stderr, "%s\n",
                     Say(seconds > 0 ? TextOf("Record", "Recording for %1 s: press Enter to stop sooner").Arg(seconds)
                                     : TextOf("Record", "Recording: press Enter to stop"))
                         .toLocal8Bit()
                         .constData());
    const bool whole = RecordUntilStopped(recorder, seconds, context);
    const size_t taken = recorder.Samples().size();
    // Looked at before the interruption: when both happened, the device failure is what gets
    // reported.
    if (recorder.Failed()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << recorder.FailureMessage();
        return report;
    }
    if (!whole) {
        report.interrupted = true;
        report.messages << TextOf("Record", "Interrupted: nothing written to %1").Arg(out).Kind("interrupted");
        return report;
    }
    RecordingOptions options = WindowRecordingOptions();
    // The conversion gets the same stop request that the recording loop watched.
    options.stop = context.stop;
    ProgressBoard board;
    // The first argument answers yes to whatever the conversion asks through this ui; the output
    // file was settled by MayWriteOutput before recording.
    CliUi ui(true, &board, QFileInfo(out).fileName());
    RecordingReport converted;
    const CommandResult result = ConvertTakeInto(recorder.Samples(), out, options, ui, converted);
    board.Finish();
    report.outcome = result.outcome;
    report.messages << TextOf("Record", "Recorded %1: %2").Arg(DurationText(taken)).Arg(result.text);
    // Inserted before the outcome is tested, so a failed conversion still tells how long the take
    // was. The cast keeps fractions: half of kSampleRate samples gives 0.5.
    report.data.insert(QStringLiteral("recordedSeconds"), static_cast<double>(taken) / kSampleRate);
    if (!result.Kind().isEmpty()) report.data.insert(QStringLiteral("kind"), result.Kind());
    if (result.outcome != CommandOutcome::kSuccess) return report;
    report.messages << ConversionLines(converted, options.level);
    report.messages << ConversionWarnings(converted, options.level);
    const LevelReport& level = converted.levelling;
    report.data.insert(QStringLiteral("image"), out);
    // The length after conversion, counted from the converted samples, while recordedSeconds
    // counts those taken from the input.
    report.data.insert(QStringLiteral("seconds"), converted.samples / double(kSampleRate));
    report.data.insert(QStringLiteral("gainDb"), converted.gainDb);
    report.data.insert(QStringLiteral("peakDbfs"), Finite(converted.peakDb));
    report.data.insert(QStringLiteral("loudnessLufs"), Finite(converted.loudness));
    // Both keys are left out when nothing was trimmed, so a reader of the JSON must not expect
    // them.
    if (level.trimmed) {
        report.data.insert(QStringLiteral("trimmedStart"), level.trimmedStart);
        report.data.insert(QStringLiteral("trimmedEnd"), level.trimmedEnd);
    }
    return report;
}
