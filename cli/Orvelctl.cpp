// orvelctl: the window's operations from a shell, for scripts and production lines, over the
// same core the window calls.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>

#include "CliUi.h"
#include "CliCommands.h"
#include "CliSound.h"
#include "CliConvertList.h"
#include "AudioImage.h"
#include "CliPack.h"
#include "CliPlan.h"
#include "CliExport.h"
#include "CliDiff.h"
#include "HelpLayout.h"
#include "QtSerialPort.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "ProgramExit.h"

namespace {

// Set once at the start of main, from what qInstallMessageHandler returns, and read by
// QuietLibraries.
QtMessageHandler qtHandler = nullptr;  // Qt's own, for what ends the program

// 128 plus 2, the number of SIGINT. StatusOf returns it for a stop by SIGTERM too, so a script
// cannot tell the two signals apart by the status.
constexpr int kExitInterrupted = 130;  // as a shell reports a process ended by SIGINT
// The two literals are joined at compile time, so ORVEL_VERSION has to be defined as a quoted
// string.
const char kVersion[] = "orvelctl " ORVEL_VERSION;

// At namespace scope because a signal handler is handed nothing but the signal number. The handler
// sets it, main passes its token to the command in context.stop, and main looks at it once more
// after the command has returned.
const StopSource stopRequested;

// The first Ctrl-C (or SIGTERM) asks the command to stop at the next safe point and clean up;
// a second one ends the process at once.
extern "C" void RequestStop(int signal) {
    stopRequested.RequestStop();
    // Only the signal that arrived goes back to its default action. A SIGTERM after a first Ctrl-C
    // therefore still comes through this handler and asks again, while a second Ctrl-C ends the
    // process.
    std::signal(signal, SIG_DFL);
}

// Called by main after the arguments have been accepted and just before the command runs. Until
// then both signals keep their default action, which is enough while there is nothing to clean up.
void CatchStopSignals() {
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
}

// Converts to the locale's 8-bit encoding, as a terminal expects, and adds the newline. The text
// is passed as an argument to "%s", so a percent sign in a file name or message prints as it is.
// JSON does not go through here: Output writes it as UTF-8.
void Print(FILE* to, const QString& text) {
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// Both lines go to standard error, so a script that captures standard output never takes a usage
// error for data. Output calls this for the two lines alone; the status the process ends with
// comes from StatusOf or Refuse.
int Usage(const Text& error) {
    Print(stderr, QStringLiteral("orvelctl: ") + Say(error));
    Print(stderr, Say(TextOf("Usage", "Try 'orvelctl --help'.")));
    return kExitUsage;
}

// Which of the common options a command takes.
enum CommonOption { kPortOption = 1, kBaudOption = 2, kJsonOption = 4, kYesOption = 8 };
// 1 | 2 | 4 = 7: what a command that talks to the module takes, and the default of
// Command::common. A command that asks questions has to add kYesOption itself.
constexpr int kModuleOptions = kPortOption | kBaudOption | kJsonOption;

// `eventLines`: --json prints a line per event (a command that runs until stopped);
// `severalPorts`: --port may name several modules at once.
QList<QCommandLineOption> CommonOptions(int which, bool eventLines, bool severalPorts) {
    // The order must follow the bits of CommonOption, since the loop below pairs entry i with bit
    // 1 << i: port 1, baud 2, json 4, yes 8. An entry moved or inserted without changing the enum
    // would hand commands the wrong options.
    const QList<QCommandLineOption> options{
        {QStringLiteral("port"),
         Say(severalPorts ? TextOf("Help", "Serial port: COMn as in the window (ports/COMn in the current folder, "
                                           "else /dev/ttyS(n-1)) or a device path. Comma-separated for several "
                                           "modules at once. Default COM1.")
                          : TextOf("Help", "Serial port: COMn as in the window (ports/COMn in the current folder, "
                                           "else /dev/ttyS(n-1)) or a device path. Default COM1.")),
         QStringLiteral("port"), QStringLiteral("COM1")},
        {QStringLiteral("baud"),
         Say(TextOf("Help", "The module's rate: %1, or auto to find it first. Default %2.")
                 .Arg(BaudRatesText())
                 .Arg(DefaultBaudText())),
         QStringLiteral("rate"), DefaultBaudText()},
        {QStringLiteral("json"),
         Say(eventLines ? TextOf("Help", "Print one JSON line per event, the last with the outcome.")
                        : TextOf("Help", "Print one JSON document with the outcome."))},
        {QStringLiteral("yes"), Say(TextOf("Help", "Answer OK to every question."))},
    };
    // What a command does not take is never declared to the parser, so giving it is refused as an
    // unknown option instead of being ignored. For station, 2 | 4 = 6 picks baud and json; its own
    // repeatable --port comes from its table entry.
    QList<QCommandLineOption> taken;
    for (int i = 0; i < options.size(); ++i)
        if (which & (1 << i)) taken << options[i];
    return taken;
}

// play's and frame play's options, defaults as the window's controls start.
QList<QCommandLineOption> PlayOptions() {
    // The last string of each entry is a default the parser itself returns when the option is not
    // given, so a command can read the value without asking whether it was set. The range, such as
    // 0-3, is only the value name shown in the help: the parser does not check it, so the code
    // that reads the value has to.
    return {{QStringLiteral("volume"), Say(TextOf("Help", "0 loudest .. 3 softest (default 0).")),
             QStringLiteral("0-3"), QStringLiteral("0")},
            {QStringLiteral("repeat"), Say(TextOf("Help", "0 stop, 1..9 times, 10 endless (default 1).")),
             QStringLiteral("0-10"), QStringLiteral("1")},
            {QStringLiteral("interval"),
             Say(TextOf("Help", "Pause between repeats in tenths of a second (default 20).")),
             QStringLiteral("0-255"), QStringLiteral("20")}};
}

// How a recording is levelled, trimmed, encoded and cleaned: convert's options, and those of
// say and placeholders, which convert what they speak as convert does.
QList<QCommandLineOption> LevelOptions() {
    // None of these has a default in the parser: the defaults named in the help texts are words
    // only, and isSet tells whether the user gave an option. --trim and --denoise have no value
    // name, which makes them plain flags; the others need a value.
    return {
        {QStringLiteral("loudness"),
         Say(TextOf("Help", "Level to this EBU R128 loudness, no sample peak above --peak (default "
                        "-1 dBFS).")),
         QStringLiteral("LUFS")},
        {QStringLiteral("peak"),
         Say(TextOf("Help", "Alone: normalise the sample peak to this level. With --loudness: the "
                        "ceiling.")),
         QStringLiteral("DBFS")},
        {QStringLiteral("max-gain"),
         Say(TextOf("Help", "Never raise the level by more than this (default 30 dB).")),
         QStringLiteral("DB")},
        {QStringLiteral("trim"),
         Say(TextOf("Help", "Cut the silence at both ends, found against the recording's own "
                        "background (30 ms kept); nothing is cut where speech does not stand "
                        "out from it."))},
        {QStringLiteral("encoder"),
         Say(TextOf("Help", "standard (the window's import) or search (a trellis: better sound, "
                        "same decoder, slower).")),
         QStringLiteral("standard|search")},
        {QStringLiteral("dehum"),
         Say(TextOf("Help", "Remove mains hum at 50 or 60 Hz and its harmonics up to 1 kHz, followed "
                        "through the recording's quiet stretches.")),
         QStringLiteral("50|60")},
        {QStringLiteral("denoise"),
         Say(TextOf("Help", "Lower steady background noise by up to 12 dB, measured in the "
                        "recording's quietest stretches."))}};
}

// Shared by say and placeholders so that both offer the same voices. It has no default, so the
// parser returns an empty value when the option is not given.
QCommandLineOption VoiceOption() {
    return {QStringLiteral("voice"), Say(TextOf("Help", "cmn (Mandarin), yue (Cantonese) or en-us (English).")),
            QStringLiteral("voice")};
}

// How many arguments a command takes, counted before it runs.
struct Arity {
    // CheckArguments tests for 0 and for counts above 0 separately, so -1 passes both tests.
    int count = 0;  // -1: any, the command reads them itself
    // Needed only for counts above 0. For 0, CheckArguments builds a message that names the
    // command and the arguments it was given.
    Text refusal;   // the usage error for another count
};
const Arity kNoArguments{};
const Arity kAnyArguments{-1, {}};
// Sets the kind here so that a table entry supplies just its sentence. It is the same kind
// CheckArguments gives a command that takes no arguments, so a script reading the JSON sees one
// kind for both.
Arity Exactly(int count, Text refusal) {
    return {count, std::move(refusal.Kind("wrong-arguments"))};
}

// How a command behaves beyond its options.
enum CommandTrait {
    // The traits are or-ed into Command::traits and tested by Command::Has, so a new one needs a
    // bit of its own, the next being 16. Without this one, CheckArguments refuses a --port list
    // that names more than one device.
    kSeveralPorts = 1,      // --port may name several modules at once
    // Makes Output send the messages to standard error even when the command succeeded.
    kPrintsData = 2,        // standard output carries its data alone
    // Also keeps main from marking the report as interrupted after Ctrl-C, so the command's own
    // outcome decides the exit status.
    kRunsUntilStopped = 4,  // Ctrl-C is its normal end; --json prints one line per event
    kTakesSlotPairs = 8,    // --slot N IMAGE, repeatable: taken out before the parser
};

// One command of the table: its options, and what it does with them.
struct Command {
    // Matched exactly, case included, against the first argument, and repeated in the JSON
    // document as "command". It has to be unique in the table: the lookup in main does not stop at
    // the first match.
    QString name;
    // The help for one command also reads it: a first word in lower case that begins with a
    // letter, as in "play N...", is taken as the second word of the command's name. Write what the
    // user has to replace in capitals.
    QString arguments;  // shown in the help
    Text summary;
    QList<QCommandLineOption> options;
    // Called by main once CheckArguments has found nothing to refuse, with the ports and the rate
    // already in the context. It checks its own options and, with kAnyArguments, its own
    // arguments. What it returns replaces the report of the checks.
    std::function<Report(CliContext&, const QCommandLineParser&)> run;
    int common = kModuleOptions;  // the common options it takes
    Arity arity = kNoArguments;
    int traits = 0;               // CommandTrait flags

    bool Has(CommandTrait trait) const { return (traits & trait) != 0; }
};

// The one table behind the lookup in main, the command list of PrintHelp and the help of each
// command; a new command needs an entry here and no other registration. Entries are filled by
// position, so one that sets its traits must also write out common and arity before them, as
// detect does with kNoArguments.
const std::vector<Command>& Commands() {
    // Built on the first call and kept until the process ends, which lets main hold a pointer into
    // it. The texts pass through Say while it is built, so the language must be chosen before the
    // first call; a later change would not reach them.
    static const std::vector<Command> commands{
        {QStringLiteral("convert"), QStringLiteral("RECORDING... [--list LIST --slot N [--sort]]"),
         Say(TextOf("Help", "Convert recordings into audio images (into bin/ of the current folder, or "
                        "--out). A 16 kHz mono 16-bit WAV without options is imported exactly as "
                        "the window does; anything else (any WAV, MP3, M4A/AAC, FLAC, Ogg, Opus, "
                        "AMR) is mixed to mono and resampled to 16 kHz.")),
         QList<QCommandLineOption>{{QStringLiteral("out"), Say(TextOf("Help", "Folder for the images.")),
                                    QStringLiteral("dir")}} +
             LevelOptions() +
             QList<QCommandLineOption>{
          {QStringLiteral("strict"),
           Say(TextOf("Help", "Refuse what the window's import refuses, with its texts."))},
          {QStringLiteral("list"),
           Say(TextOf("Help", "Set the images into this list file (created when missing), from --slot "
                          "on.")),
           QStringLiteral("file")},
          {QStringLiteral("slot"), Say(TextOf("Help", "The slot of the first image in --list.")),
           QStringLiteral("N")},
          {QStringLiteral("sort"),
           Say(TextOf("Help", "Take the recordings in the order of their names (2 before 10)."))}},
         RunConvertCommand, kJsonOption | kYesOption, kAnyArguments},
        {QStringLiteral("decode"), QStringLiteral("IMAGE.bin OUT.wav"),
         Say(TextOf("Help", "Write the signal the module plays for an image as a WAV recording (asks "
                        "before replacing a file: confirm with --yes).")),
         {}, RunDecode, kJsonOption | kYesOption,
         Exactly(2, TextOf("Usage", "decode needs an image and the WAV file to write"))},
        {QStringLiteral("say"), QStringLiteral("TEXT --out FILE.bin|FILE.wav"),
         Say(TextOf("Help", "Speak a text into an audio image marked as a placeholder (FILE.bin.placeholder "
                        "beside it), or into a WAV of what the module plays, converted as convert does. "
                        "The voice follows the text: English where every letter is Latin, else Mandarin.")),
         QList<QCommandLineOption>{{QStringLiteral("out"), Say(TextOf("Help", "The image (.bin) or WAV (.wav) to write.")),
           QStringLiteral("file")},
          VoiceOption(),
} + LevelOptions(),
         RunSay, kJsonOption | kYesOption, Exactly(1, TextOf("Usage", "say needs one text"))},
        {QStringLiteral("placeholders"), QStringLiteral("SCRIPT [--dir DIR] [--list LIST]"),
         Say(TextOf("Help", "Speak each row of a script into DIR/bin/NAME.bin, marked as a placeholder, and put "
                        "it into its number in a list file, converted as say does.")),
         QList<QCommandLineOption>{{QStringLiteral("dir"), Say(TextOf("Help", "The folder of bin/ and the list (default: the current one).")),
           QStringLiteral("dir")},
          {QStringLiteral("list"),
           Say(TextOf("Help", "The list file to set the images into (default: DIR/SCRIPT.lst; created when "
                          "missing, its other slots kept).")),
           QStringLiteral("file")},
          VoiceOption(),
} + LevelOptions(),
         RunPlaceholders, kJsonOption | kYesOption, Exactly(1, TextOf("Usage", "placeholders needs one script"))},
        {QStringLiteral("detect"), QString(), Say(TextOf("Help", "Find the module's rate.")), {},
         RunDetect, kPortOption | kJsonOption, kNoArguments, kPrintsData},
        {QStringLiteral("set-baud"), QStringLiteral("RATE"),
         Say(TextOf("Help", "Switch the module (at --baud) to RATE.")), {}, RunSetBaud, kModuleOptions,
         kAnyArguments},
        {QStringLiteral("download"), QStringLiteral("(--slot N IMAGE ... | --list FILE.lst)"),
         Say(TextOf("Help", "Write images into the module's files of the slots' numbers.")),
         {{QStringLiteral("rapid"), Say(TextOf("Help", "Rapid mode: one answer per 64 pages."))},
          {QStringLiteral("verify"),
           Say(TextOf("Help", "Read each written file's directory entry back and compare it."))},
          {QStringLiteral("list"), Say(TextOf("Help", "A slot list file.")), QStringLiteral("file")},
          {QStringLiteral("slot"),
           Say(TextOf("Help", "Slot number (1..240) and image, as two arguments; repeatable.")),
           QStringLiteral("N IMAGE")}},
         RunDownload, kModuleOptions | kYesOption, kNoArguments, kSeveralPorts | kTakesSlotPairs},
        {QStringLiteral("plan"), QStringLiteral("LIST.lst"),
         Say(TextOf("Help", "Whether a list's files fit: per file its blocks, then the total against "
                        "an empty module's %1 blocks, or with --port against the module's free "
                        "blocks plus those of the files the list replaces. Exit status 1 when "
                        "they do not fit.")
                 .Arg(kEmptyModuleBlocks)),
         {}, RunPlan, kModuleOptions, Exactly(1, TextOf("Usage", "plan needs one list file"))},
        {QStringLiteral("export"), QStringLiteral("LIST.lst"),
         Say(TextOf("Help", "Describe a list's set for firmware: per file its number, name, pages, "
                        "blocks, seconds and SHA-256, and the set's SHA-256 (as the station "
                        "records it). CSV (UTF-8, a header row, the set in the last row), JSON "
                        "or a C header of #defines (each file's number, milliseconds and pages, and the set's SHA-256 as a string); to standard output or --out (asks before "
                        "replacing a file: confirm with --yes).")),
         {{QStringLiteral("format"), Say(TextOf("Help", "csv, json or c (default csv).")),
           QStringLiteral("csv|json|c"), QStringLiteral("csv")},
          {QStringLiteral("out"), Say(TextOf("Help", "The file to write.")), QStringLiteral("file")},
          {QStringLiteral("script"),
           Say(TextOf("Help", "The set's prompt script (CSV): in a C header a file whose name is not "
                          "plain ASCII takes its row's id.")),
           QStringLiteral("file")}},
         RunExport, kYesOption, Exactly(1, TextOf("Usage", "export needs one list file")), kPrintsData},
        {QStringLiteral("pack"), QStringLiteral("LIST.lst DIR"),
         Say(TextOf("Help", "Hand a set over: copy the list's images into DIR/bin/ and write the list "
                        "into DIR with paths relative to it, and DIR/manifest.json (each file's "
                        "number, name, SHA-256 and blocks, and the set's SHA-256 as the station "
                        "logs it). DIR is made, or must be empty; nothing is made when an image "
                        "is bad or two images share a name.")),
         {{QStringLiteral("script"),
           Say(TextOf("Help", "The set's prompt script (CSV): each file's text goes into the manifest, "
                          "so that diff shows a text that changed.")),
           QStringLiteral("file")}},
         RunPack, kJsonOption, Exactly(2, TextOf("Usage", "pack needs a list file and a folder"))},
        {QStringLiteral("diff"), QStringLiteral("OLD NEW"),
         Say(TextOf("Help", "What changed between two releases of a set, each a list file, a packed "
                        "folder or export's JSON: per number added, removed, changed (by SHA-256, "
                        "with the seconds before and after), renamed or unchanged, and the text "
                        "where both carry a script's. Exit status 0 when nothing changed, 1 when "
                        "something did.")),
         {}, RunDiff, kJsonOption, Exactly(2, TextOf("Usage", "diff needs two sets: OLD NEW")), kPrintsData},
        {QStringLiteral("station"), QString(),
         Say(TextOf("Help", "A production station: program and verify every module plugged into the "
                        "ports, log each, until Ctrl-C. --json: one JSON line per event.")),
         {{QStringLiteral("port"),
           Say(TextOf("Help", "Ports to watch: COMn, a device path or a glob of either "
                          "(/dev/ttyUSB*, ports/COM*); repeatable.")),
           QStringLiteral("pattern")},
          {QStringLiteral("list"), Say(TextOf("Help", "The slot list file to write into every module.")),
           QStringLiteral("file")},
          {QStringLiteral("rapid"), Say(TextOf("Help", "Rapid mode: one answer per 64 pages."))},
          {QStringLiteral("log"), Say(TextOf("Help", "Append one JSON line per finished module to this file.")),
           QStringLiteral("file")},
          {QStringLiteral("station"),
           Say(TextOf("Help", "The station's name in every record (default: the host name).")),
           QStringLiteral("name")},
          {QStringLiteral("operator"),
           Say(TextOf("Help", "Who runs the station, in every record and the start event.")),
           QStringLiteral("name")},
          {QStringLiteral("format"), Say(TextOf("Help", "Format each module before writing (else files not in "
                                                    "the list are named in its record)."))},
          {QStringLiteral("allow-placeholders"),
           Say(TextOf("Help", "Program a set that still holds images spoken from text (say) in place of "
                          "recordings."))}},
         RunStation, kBaudOption | kJsonOption, kNoArguments, kRunsUntilStopped},
        {QStringLiteral("dir"), QString(), Say(TextOf("Help", "List the files the module holds.")), {},
         RunDir, kModuleOptions, kNoArguments, kPrintsData},
        {QStringLiteral("play"), QStringLiteral("N..."),
         Say(TextOf("Help", "Play up to eight of the module's files, one after another.")),
         PlayOptions(), RunPlay, kModuleOptions, kAnyArguments},
        {QStringLiteral("frame"), QStringLiteral("play N..."),
         Say(TextOf("Help", "Print the bytes of the play command the module receives for up to eight "
                        "files, checksum included, as hex and as a C array (nothing is sent).")),
         PlayOptions(), RunFrame, kJsonOption, kAnyArguments, kPrintsData},
        {QStringLiteral("delete"), QStringLiteral("N"), Say(TextOf("Help", "Delete the module's file N.")),
         {}, RunDelete, kModuleOptions, Exactly(1, TextOf("Usage", "delete needs one file number"))},
        {QStringLiteral("format"), QString(),
         Say(TextOf("Help", "Delete every file in the module (asks: confirm with --yes).")), {},
         RunFormat, kModuleOptions | kYesOption},
        {QStringLiteral("info"), QString(),
         Say(TextOf("Help", "The module's free storage blocks and file count.")), {}, RunInfo,
         kModuleOptions, kNoArguments, kPrintsData},
        {QStringLiteral("index"), QString(),
         Say(TextOf("Help", "Save the module's index table (512 bytes) as DirFat.bin or --out.")),
         {{QStringLiteral("out"), Say(TextOf("Help", "The file to write.")), QStringLiteral("file")}},
         RunIndex},
        {QStringLiteral("listen"), QStringLiteral("IMAGE... | --list LIST N... | --list-devices"),
         Say(TextOf("Help", "Play images as one sentence through the sound output, back to back as the "
                        "module plays several files in a row (or write it as a WAV recording with --out).")),
         {{QStringLiteral("device"),
           Say(TextOf("Help", "The sound output, by the id or description --list-devices shows.")),
           QStringLiteral("name")},
          {QStringLiteral("list-devices"), Say(TextOf("Help", "List the sound outputs (* the default)."))},
          {QStringLiteral("list"),
           Say(TextOf("Help", "Take the files of these numbers (1 to 8 of them) from this list, as the module's "
                          "multi-file play would.")),
           QStringLiteral("file")},
          {QStringLiteral("gap"), Say(TextOf("Help", "Silence between two images (default 0).")), QStringLiteral("ms")},
          {QStringLiteral("out"),
           Say(TextOf("Help", "Write the sentence to this WAV file instead of playing it (asks before replacing it).")),
           QStringLiteral("file")}},
         RunListen, kJsonOption | kYesOption, kAnyArguments},
        {QStringLiteral("plot"), QStringLiteral("IMAGE... OUT.png|.jpg|.bmp"),
         Say(TextOf("Help", "Draw the waveform of an image, or of several as one sentence with a mark at each "
                        "join, as a PNG, JPEG or BMP picture (by the name's suffix), "
                        "clipped stretches in red (asks before replacing a file: confirm with --yes).")),
         {{QStringLiteral("size"), Say(TextOf("Help", "Picture size in pixels (default 1000x250).")),
           QStringLiteral("WIDTHxHEIGHT")}},
         RunPlot, kJsonOption | kYesOption, kAnyArguments},
        {QStringLiteral("record"), QStringLiteral("--out IMAGE.bin [--seconds N]"),
         Say(TextOf("Help", "Record a prompt from the sound input until Enter (or for --seconds), trimmed and "
                        "levelled as the window imports a recording, into an image (asks before replacing "
                        "a file: confirm with --yes).")),
         {{QStringLiteral("out"), Say(TextOf("Help", "The image to write.")), QStringLiteral("file")},
          {QStringLiteral("seconds"), Say(TextOf("Help", "Stop after this many seconds.")), QStringLiteral("N")}},
         RunRecord, kJsonOption | kYesOption, kNoArguments},
    };
    return commands;
}

void PrintHelp() {
    Print(stdout, Say(TextOf("Help", "Usage: orvelctl COMMAND [options] [arguments]\n\nCommands:")));
    // Trimmed because a command without arguments would otherwise end in a space. Both values go
    // into one arg call, which fills the two places at once, so a percent sign followed by a digit
    // in a summary is not taken for another place to fill.
    for (const Command& command : Commands())
        Print(stdout, QStringLiteral("  %1\n      %2")
                          .arg(QStringList{command.name, command.arguments}.join(QLatin1Char(' ')).trimmed(),
                               Say(command.summary)));
    // The statuses are written out in the text, so a change to kExitInterrupted or to the other
    // exit codes has to be made here as well.
    Print(stdout, Say(TextOf("Help",
        "\nCommon options: --port, --baud, --json, --yes, as each command takes them.\n"
        "'orvelctl COMMAND --help' lists a command's options; 'orvelctl --version' the version.\n"
        "Exit status: 0 success, 1 nothing done (a question refused), 2 usage, 3 port failure,\n"
        "4 communication or module failure, 5 file failure, 130 interrupted (Ctrl-C).")));
}

// Takes every "--slot N IMAGE" out of the arguments, since the parser knows single values only.
bool TakeSlots(QStringList& arguments, std::vector<std::pair<int, QString>>& slots, Text& error) {
    // Only commands with kTakesSlotPairs come here. The --slot that download declares among its
    // options is there for its help, since the pairs are gone before the parser runs. convert has
    // a --slot with a single value and leaves it to the parser.
    QSet<int> seen;
    // No increment in the loop head: removing a pair moves the next argument to position i, and
    // stepping on would skip it.
    for (int i = 0; i < arguments.size();) {
        if (arguments[i].startsWith(QLatin1String("--slot="))) {  // --slot=N IMAGE, as for any option
            // Rewrites the joined form into the separate one, so the checks below handle one form
            // only. "--slot=3 a.bin" becomes "--slot", "3", "a.bin"; 7 is the length of "--slot=".
            arguments.insert(i + 1, arguments[i].mid(7));
            arguments[i] = QStringLiteral("--slot");
        }
        if (arguments[i] != QLatin1String("--slot")) {
            ++i;
            continue;
        }
        // Both following entries must exist before they are read. For "orvelctl --slot 5", i is 1
        // and the size 3, so 1 + 2 >= 3 refuses it. After a refusal, arguments and slots may be
        // half processed; the caller must drop them, as main does.
        if (i + 2 >= arguments.size()) {
            error = TextOf("Usage", "--slot needs a number and an image").Kind("missing-value");
            return false;
        }
        bool ok = false;
        const int slot = arguments[i + 1].toInt(&ok);
        // ok is tested as well as the range, so that "abc" or "5x" is refused as not being a
        // number. The message quotes the argument as it was typed.
        if (!ok || slot < 1 || slot > kSlotCount) {
            error = TextOf("Usage", "slot numbers run from 1 to %1: %2")
                        .Arg(kSlotCount)
                        .Arg(arguments[i + 1])
                        .Kind("out-of-range");
            return false;
        }
        // The window's list has one image per slot: a second one would silently win.
        if (seen.contains(slot)) {
            error = TextOf("Usage", "slot %1 is given twice").Arg(slot).Kind("slot-twice");
            return false;
        }
        seen.insert(slot);
        // Kept in the order of the command line. The image's name is taken as it stands; whether
        // such a file exists is not looked at here.
        slots.emplace_back(slot, arguments[i + 2]);
        arguments.remove(i, 3);
    }
    return true;
}

// The --port list: names trimmed, each device once, whatever names it goes by.
bool TakePorts(const QString& list, const QString& appDir, QStringList& ports, Report& report) {
    // Keyed by the device path, so two names of one device are found out: if COM1 leads to
    // /dev/ttyS0, "COM1,/dev/ttyS0" is refused. Otherwise two workers of a parallel download could
    // open the same device.
    QHash<QString, QString> devices;  // device -> the name that named it first
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        // Lets "COM1,,COM2" or a comma at the end pass. A list of commas alone leaves ports empty
        // and is refused after the loop.
        if (name.isEmpty()) continue;
        const QString device = QtSerialPort::DevicePath(appDir, name);
        if (devices.contains(device)) {
            const QString first = devices.value(device);
            // The same name twice needs only that name in the message. Two different names are
            // both shown with the device they share, since the user cannot see the clash in what
            // was typed.
            report.RefuseUsage(first == name ? TextOf("Usage", "port %1 is given twice").Arg(name).Kind("port-twice")
                                             : TextOf("Usage", "ports %1 and %2 are the same device %3")
                                                   .Arg(first)
                                                   .Arg(name)
                                                   .Arg(device)
                                                   .Kind("port-twice"));
            return false;
        }
        devices.insert(device, name);
        // The name goes on as the user gave it, without the spaces around it, and not as the
        // device path.
        ports << name;
    }
    if (ports.isEmpty()) report.RefuseUsage(TextOf("Usage", "--port names no port").Kind("no-port"));
    return !ports.isEmpty();
}

// Prints the result of a command, whether it ran or was refused. With JSON, standard output
// carries the document and nothing else, and report.lines is not printed; without it, the lines
// and messages are printed as text. The status is only written into the document, so the caller
// still has to return it.
void Output(const CliContext& context, const Command& command, const Report& report, int status) {
    if (context.json) {
        // Starts from the command's own data and inserts the common keys afterwards. An insert
        // replaces a key of the same name, so a command cannot use "command", "outcome",
        // "exitStatus" or "messages" for data of its own.
        QJsonObject document = report.data;
        document.insert(QStringLiteral("command"), command.name);
        // Tests in the same order as StatusOf, a usage error before an interruption before the
        // outcome, so "outcome" and "exitStatus" agree in the document. Change the two together.
        document.insert(QStringLiteral("outcome"), report.RefusedUsage() ? QStringLiteral("usage")
                                                   : report.interrupted ? QStringLiteral("interrupted")
                                                                        : OutcomeName(report.outcome));
        document.insert(QStringLiteral("exitStatus"), status);
        document.insert(QStringLiteral("messages"), QJsonArray::fromStringList(Say(report.messages)));
        // A "kind" the command put into its data wins over the one taken from the messages.
        if (const char* kind = report.messages.KindName(); kind && !document.contains(QStringLiteral("kind")))
            document.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
        // After the messages on purpose: for refused arguments, the kind of the usage error
        // replaces whatever kind was set before.
        if (report.RefusedUsage()) {
            document.insert(QStringLiteral("error"), Say(report.UsageError()));
            document.insert(QStringLiteral("kind"), report.UsageKind());
        }
        // A command that prints events as JSON lines ends with one line too.
        const auto format = command.Has(kRunsUntilStopped) ? QJsonDocument::Compact : QJsonDocument::Indented;
        std::fputs(QJsonDocument(document).toJson(format).constData(), stdout);
        // The indented form already ends with a newline and the compact one does not. Without
        // this, a reader that works line by line would not see the end of the last event.
        if (command.Has(kRunsUntilStopped)) std::fputs("\n", stdout);
        std::fflush(stdout);
        return;
    }
    if (report.RefusedUsage()) Usage(report.UsageError());
    // The lines go to standard output whatever the outcome, so the rows a command produced before
    // it failed are still printed.
    for (const QString& line : report.lines) Print(stdout, line);
    // $(orvelctl dir) is the rows alone: a data command's messages go beside its data.
    const bool success = report.outcome == CommandOutcome::kSuccess && !report.interrupted;
    // A plain success speaks on standard output; a failure, an interruption or a data command
    // speaks on standard error. "orvelctl delete 3 > log" thus puts its success message into the
    // log and a failure on the terminal.
    FILE* to = success && !command.Has(kPrintsData) ? stdout : stderr;
    for (const Text& message : report.messages) Print(to, Say(message));
    std::fflush(stdout);
}

// Arguments refused before the command's options could be read.
int Refuse(const Command& command, bool json, const Text& error) {
    // Carries nothing but the JSON choice, the only part of the context Output reads. Going
    // through Output gives these early refusals the same form as the later ones, as text or as
    // JSON.
    CliContext context;
    context.json = json;
    Report report;
    report.RefuseUsage(error);
    Output(context, command, report, kExitUsage);
    return kExitUsage;
}

// A usage error comes first, as the command never ran. An interruption comes before the outcome,
// so a report that is both a success and interrupted ends with 130, not 0.
int StatusOf(const Report& report) {
    if (report.RefusedUsage()) return kExitUsage;
    if (report.interrupted) return kExitInterrupted;
    return ExitStatusOf(report.outcome);
}

// The report of a command given wrong arguments or options before it ran.
Report CheckArguments(CliContext& context, const Command& command, const QCommandLineParser& parser) {
    // The first problem found is returned; a report without a refusal means the command may run.
    // On the way, the checks fill context.ports and context.baudText, so they must come before the
    // command even when its arguments are known to be right.
    Report report;
    const QStringList arguments = parser.positionalArguments();
    if (command.arity.count == 0 && !arguments.isEmpty()) {
        report.RefuseUsage(TextOf("Usage", "%1 takes no arguments: %2")
                               .Arg(command.name)
                               .Arg(arguments.join(QLatin1Char(' ')))
                               .Kind("wrong-arguments"));
        return report;
    }
    if (command.common & kPortOption) {
        // When --port is not given, the parser returns the default that CommonOptions declared,
        // one entry with COM1. More than one entry therefore means that the user repeated the
        // option.
        const QStringList given = parser.values(QStringLiteral("port"));
        if (given.size() > 1) {
            report.RefuseUsage(
                TextOf("Usage", "--port is given more than once (several modules: --port A,B)").Kind("port-twice"));
            return report;
        }
        if (!TakePorts(given.value(0, QStringLiteral("COM1")), context.appDir, context.ports, report))
            return report;
        // Counted after TakePorts, so empty items do not count, and a port named twice is reported
        // as that and not as several ports.
        if (context.ports.size() > 1 && !command.Has(kSeveralPorts)) {
            report.RefuseUsage(TextOf("Usage", "several ports work for download only").Kind("several-ports"));
            return report;
        }
    }
    if (command.common & kBaudOption) {
        // Must be set before ParseBaud, which is handed the context and not the option. A refused
        // rate is left in the report by ParseBaud itself.
        context.baudText = parser.value(QStringLiteral("baud"));
        if (!ParseBaud(context, report)) return report;
    }
    // Counted after the options: a wrong --port or --baud is named first.
    if (command.arity.count > 0 && arguments.size() != command.arity.count)
        report.RefuseUsage(command.arity.refusal);
    return report;
}

// Why the parser refused the arguments, in our words: Qt's own are in Qt's catalogue only. The
// same cases as Qt's, in its order: a value error wins over unknown options.
Text ParseError(const QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                const QStringList& arguments) {
    // 1: takes a value, 0: takes none, -1: no such option.
    const auto takesValue = [&options](const QString& name) {
        for (const QCommandLineOption& option : options)
            if (option.names().contains(name)) return option.valueName().isEmpty() ? 0 : 1;
        return -1;
    };
    Text valueError;
    // Walks the same arguments the parser got, starting after the program's name. It does not stop
    // at a value error, so with several of them the last one is reported.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // What follows a bare "--" is positional even if it begins with dashes, so it must not be
        // judged as an option.
        if (argument == QLatin1String("--")) break;
        // Arguments with a single dash are passed over here; a wrong one is reported through the
        // parser's unknown names or its own text below.
        if (!argument.startsWith(QLatin1String("--"))) continue;
        const qsizetype assign = argument.indexOf(QLatin1Char('='));
        // For "--baud=9600", assign is 6 and mid(2, 4) gives "baud". Without "=", a length of -1
        // takes everything after the dashes.
        const QString name = argument.mid(2, assign < 0 ? -1 : assign - 2);
        const int value = takesValue(name);
        if (value == 1 && assign < 0) {
            // Steps over the value, so that one beginning with "--" is not read as an option. In
            // "--out --json", "--json" is the file's name. Only an option at the very end has no
            // value.
            if (++i == arguments.size())
                valueError = TextOf("Usage", "Missing value after '%1'.").Arg(argument).Kind("missing-value");
        } else if (value == 0 && assign >= 0) {
            valueError = TextOf("Usage", "Unexpected value after '%1'.")
                             .Arg(argument.left(assign))
                             .Kind("unexpected-value");
        }
    }
    if (!valueError.IsEmpty()) return valueError;
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1) return TextOf("Usage", "Unknown option '%1'.").Arg(unknown.first()).Kind("unknown-option");
    if (unknown.size() > 1)
        return TextOf("Usage", "Unknown options: %1.").Arg(unknown.join(QStringLiteral(", "))).Kind("unknown-option");
    // Whatever neither check explains keeps the parser's own text, so that a refusal is never
    // empty. Its kind is just the general "usage".
    return Text(parser.errorText()).Kind("usage");
}

// Passes on only what ends the program; the rest is library noise on a user's terminal.
void QuietLibraries(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Debug, info and warning messages are dropped, including those from this program's own code,
    // so nothing the user must read can be sent through qWarning. After a fatal message Qt ends
    // the process itself once the handler has returned.
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

// Finds the command by its first argument, takes out slot pairs where the command has them, parses
// the rest, checks it, runs the command and prints its report. A refusal before CheckArguments
// returns through Refuse; from there on, every path ends in StatusOf and Output.
int main(int argc, char* argv[]) {
    // Qt's and its plug-ins' warnings (a sound server that is not there, say) are no part of
    // what a command says; what goes wrong is reported in the command's own words.
    qtHandler = qInstallMessageHandler(QuietLibraries);
    // Before anything goes through Say, above all before the first call of Commands(), which keeps
    // its texts as they are spoken then.
    UseLanguage(UserLanguage());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvelctl"));
    QStringList arguments = QCoreApplication::arguments();
    // Without any argument the same help is printed, but the status is that of a usage error, so a
    // script that lost its arguments does not look successful. The help words count only in the
    // first place; "orvelctl dir --help" is handled after the parse.
    if (arguments.size() < 2 || arguments[1] == QLatin1String("--help") ||
        arguments[1] == QLatin1String("-h") || arguments[1] == QLatin1String("help")) {
        PrintHelp();
        return arguments.size() < 2 ? kExitUsage : kExitSuccess;
    }
    if (arguments[1] == QLatin1String("--version")) {
        Print(stdout, QString::fromLatin1(kVersion));
        return kExitSuccess;
    }
    const QString name = arguments[1];
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (c.name == name) command = &c;
    // A script that asks for JSON gets one document whatever goes wrong, even before the
    // options are read.
    const bool jsonAsked = arguments.contains(QStringLiteral("--json"));
    if (!command) {
        // Gives Refuse an entry with the name as it was typed, so the JSON document can show it.
        // Its run is empty, which does no harm because main returns here.
        const Command unknown{name, {}, {}, {}, nullptr, kJsonOption};
        return Refuse(unknown, jsonAsked, TextOf("Usage", "unknown command '%1'").Arg(name).Kind("unknown-command"));
    }

    CliContext context;
    Text error;
    // The parser takes the first entry as the program's name and the rest as the command line.
    // Left in, the command's name would count as an argument, and "plan a.lst" would have two
    // where one is allowed.
    arguments.removeAt(1);
    // A command that does not take --json, such as export, gets its refusals as text even if the
    // option was given.
    const bool json = jsonAsked && (command->common & kJsonOption);
    if (command->Has(kTakesSlotPairs) && !TakeSlots(arguments, context.slots, error))
        return Refuse(*command, json, error);

    QCommandLineParser parser;
    // The same list is declared to the parser, searched by ParseError and printed by HelpLayout,
    // so the three cannot disagree. The common options come first in the help, then the command's
    // own, then --help.
    QList<QCommandLineOption> options =
        CommonOptions(command->common, command->Has(kRunsUntilStopped), command->Has(kSeveralPorts));
    options << command->options;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  Say(TextOf("Help", "Show this help.")));
    options << help;
    parser.addOptions(options);
    // parse only reports a failure, where process would print Qt's message and exit, which would
    // leave a script without its JSON. As it comes before the test for --help, a wrong option is
    // refused even when help is asked for.
    if (!parser.parse(arguments)) return Refuse(*command, json, ParseError(parser, options, arguments));
    if (parser.isSet(help)) {
        // A command of two words (frame play) keeps them together before the options.
        const QString words = command->arguments.section(QLatin1Char(' '), 0, 0);
        // For frame, "play N..." gives the word "play", so the usage reads "orvelctl frame play
        // [options] N...". "IMAGE.bin" is not in lower case, and "(--slot" and "--out" do not
        // begin with a letter, so these stay behind the options.
        const bool secondWord = !words.isEmpty() && words == words.toLower() && words.at(0).isLetter();
        const QString usage = secondWord ? QStringLiteral("%1 %2").arg(name, words) : name;
        const QString rest = secondWord ? command->arguments.section(QLatin1Char(' '), 1) : command->arguments;
        const QString text =
            HelpLayout(Say(TextOf("Help", "Usage: orvelctl %1 [options] %2").Arg(usage).Arg(rest)).trimmed(),
                       Say(command->summary), Say(TextOf("Help", "Options:")), options);
        // Written without Print because the laid-out text already ends with a newline.
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return kExitSuccess;
    }

    // The folder the user is in, with a closing slash. TakePorts passes it on to find the device a
    // name such as COMn stands for.
    context.appDir = QDir::currentPath() + QLatin1Char('/');
    // The command's bit is tested first, because the parser knows only the options declared to it
    // and should not be asked about others. The same holds for --yes below.
    context.json = (command->common & kJsonOption) && parser.isSet(QStringLiteral("json"));
    context.yes = (command->common & kYesOption) && parser.isSet(QStringLiteral("yes"));
    // For commands without --baud, such as detect; CheckArguments replaces it where the option is
    // taken.
    context.baudText = DefaultBaudText();
    context.stop = stopRequested.Token();
    // After the test for --help, so that the help of a command can be read without the arguments
    // it needs.
    Report report = CheckArguments(context, *command, parser);
    if (!report.RefusedUsage()) {
        CatchStopSignals();
        report = command->run(context, parser);
        // A request to stop during a command that ran to its end still ends as interrupted.
        if (stopRequested.StopRequested() && !report.interrupted && !command->Has(kRunsUntilStopped)) {
            report.interrupted = true;
            report.messages << TextOf("Interrupted", "Interrupted (the command had finished)").Kind("interrupted");
        }
    }
    // Only now, since the lines above may have turned a success into an interruption.
    const int status = StatusOf(report);
    Output(context, *command, report, status);
    // Last, after Output has printed and flushed the report, so nothing is still waiting to be
    // written when the process leaves this way.
    if (SoundOutputWasUsed()) ExitWithoutTeardown(status);
    return status;
}
