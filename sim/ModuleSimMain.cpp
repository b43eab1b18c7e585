// orvel-module-sim: the simulated voice module on a pseudo-terminal, linked as
// <folder>/ports/COMn so that the program finds it under that port name.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "HelpLayout.h"
#include "Language.h"
#include "ModuleEngine.h"
#include "PtyLine.h"

namespace {

// It also bounds how long WriteAll waits for room and how late Serve notices a stop signal that
// lands just before its poll.
constexpr int kIdleMs = 50;  // a pause this long ends a half-received frame
constexpr int kChunk = 4096;
// One read tick in microseconds: an answer with delayTicks 3 is held back 3 * 100000 us, or 300
// ms.
constexpr int kTickUs = 100000;

// Written by the signal handler and read by Serve's loop; volatile makes each pass read it afresh.
volatile std::sig_atomic_t stopRequested = 0;

// A handler can interrupt the program at any point, so it just stores the flag. Serve then
// returns, and main removes the link and saves the store.
void RequestStop(int) {
    stopRequested = 1;
}

void CatchStopSignals() {
    // The zeroed sa_flags leave out SA_RESTART, so a signal cuts a blocking call short with EINTR
    // and the loop gets to look at stopRequested.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Gives the trace a name for the command byte; a byte that is no known command becomes "?", so
// Print still has a string to show.
const char* CommandName(uint8_t command) {
    switch (command) {
    case CMD_BAUD: return "BAUD";
    case CMD_STORAGE_INFO: return "STORAGE_INFO";
    case CMD_PLAY: return "PLAY";
    case CMD_READ_DIR: return "READ_DIR";
    case CMD_FILE_BEGIN: return "FILE_BEGIN";
    case CMD_PAGE_DATA: return "PAGE_DATA";
    case CMD_SYNC: return "SYNC";
    case CMD_FILE_DELETE: return "FILE_DELETE";
    case CMD_FORMAT: return "FORMAT";
    case CMD_PAGE_DATA_RAPID: return "PAGE_DATA_RAPID";
    case CMD_READ_INDEX: return "READ_INDEX";
    default: return "?";
    }
}

// Prints one frame as direction, command, rate and hex bytes. The command is the third byte, so a
// record must hold at least three. The widths fit the longest name, PAGE_DATA_RAPID with 15
// letters, and six-digit rates.
void Print(const FrameRecord& record) {
    constexpr size_t kShownBytes = 24;
    std::printf("%s %-15s %6d |", record.received ? "<-" : "->", CommandName(record.bytes[2]),
                record.baud);
    for (size_t i = 0; i < std::min(record.bytes.size(), kShownBytes); ++i)
        std::printf(" %02X", record.bytes[i]);
    // A frame of 24 bytes is shown whole; one of 30 shows its first 24 and then "... (30 bytes)".
    if (record.bytes.size() > kShownBytes) std::printf(" ... (%zu bytes)", record.bytes.size());
    std::printf("\n");
}

// A line on standard output, said in the user's language after `prefix`.
void Trace(const char* prefix, const Text& text) {
    std::printf("%s%s\n", prefix, Say(text).toLocal8Bit().constData());
}

// A line on standard error that says why the simulator cannot go on.
void Fail(const Text& text) {
    std::fprintf(stderr, "orvel-module-sim: %s\n", Say(text).toLocal8Bit().constData());
}

// Sends the whole buffer through the non-blocking master, going on after partial writes and after
// EINTR. It reports nothing to the caller: when the far end stays full or the write fails, the
// rest of the bytes is dropped.
void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The terminal's buffer is full, so wait for room rather than spin on write; without
            // the time limit a program that stopped reading would hang the simulator here.
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, kIdleMs) <= 0) return;  // nobody reads: the answer is lost
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

// What the command line asked for. The working defaults (".", COM1, 115200) come from the option
// table in ParseOptions, not from here. An empty store means that nothing is kept between runs.
// The contents count only when ParseOptions returned true.
struct Options {
    QString folder;
    QString port;
    int baud = 0;
    QString store;
    bool verbose = false;
    std::vector<ModuleFault> faults;
};

// Built before main chooses the language, so it stays a Text and goes through Say only when the
// help is printed.
const Text kDescription =
    TextOf("SimulatorHelp", "The simulated voice module on a pseudo-terminal, linked as <folder>/ports/<port>.");

// Fills options from the command line, or says what is wrong and returns false, which main turns
// into status 2. It stops at the first error, and options may then be half filled. Help ends the
// process from in here.
bool ParseOptions(const QStringList& arguments, Options& options) {
    QCommandLineParser parser;
    // Kept as a list because it is used twice: the parser takes its options from it and HelpLayout
    // prints the same entries, so the help cannot drift from what is accepted.
    const QList<QCommandLineOption> known{
        {{QStringLiteral("h"), QStringLiteral("help")}, Say(TextOf("SimulatorHelp", "Show this help."))},
        {QStringLiteral("help-all"), Say(TextOf("SimulatorHelp", "The same as --help."))},
        {QStringLiteral("folder"), Say(TextOf("SimulatorHelp", "Start-up folder of the program (default: .).")),
         QStringLiteral("dir"), QStringLiteral(".")},
        {QStringLiteral("port"), Say(TextOf("SimulatorHelp", "Port name to appear as (default: COM1).")),
         QStringLiteral("COMn"), QStringLiteral("COM1")},
        {QStringLiteral("baud"),
         Say(TextOf("SimulatorHelp", "Rate the module starts at: 115200, 230400, 345600 or 518400 (default 115200).")),
         QStringLiteral("rate"), QStringLiteral("115200")},
        {QStringLiteral("store"), Say(TextOf("SimulatorHelp", "Keep the module's files in this folder between runs.")),
         QStringLiteral("dir")},
        {QStringLiteral("verbose"), Say(TextOf("SimulatorHelp", "Print every frame received and sent."))},
        {QStringLiteral("fault"),
         Say(TextOf("SimulatorHelp", "Inject a fault, kind[:command][@frame][=value]; kinds: silent, checksum, "
                                     "command, length, status, delay (value in read ticks), disconnect, datalength, "
                                     "flood, boot (the first value frames, or 1, unanswered). Repeatable.")),
         QStringLiteral("fault")},
    };
    parser.addOptions(known);
    // A usage error is status 2 like a wrong value (Qt's own handling would end with 1).
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // A single unknown option gets our own translated text; other parse errors, such as a
        // missing value or several unknown names, fall back on the parser's wording.
        Fail(unknown.size() == 1 ? TextOf("Simulator", "Unknown option '%1'.").Arg(unknown.first())
                                 : Text(parser.errorText()));
        return false;
    }
    // --help and --help-all in our words: Qt's own are in Qt's catalogue only.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        const Text usage = TextOf("SimulatorHelp", "Usage: %1 [options]").Arg(QCoreApplication::applicationName());
        const QString help =
            HelpLayout(Say(usage), Say(kDescription), Say(TextOf("SimulatorHelp", "Options:")), known);
        std::fputs(help.toLocal8Bit().constData(), stdout);
        // Leaving at once is possible because no terminal, link or store has been opened yet. Help
        // comes before the value checks, so it works even next to a bad --port or --baud.
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        Fail(TextOf("Simulator", "takes no arguments: %1").Arg(parser.positionalArguments().join(QLatin1Char(' '))));
        return false;
    }
    options.folder = parser.value(QStringLiteral("folder"));
    // Upper case first, so that "com3" passes the pattern below and the link is named COM3. COM0
    // and COM01 do not match, as the first digit must be 1 to 9.
    options.port = parser.value(QStringLiteral("port")).toUpper();
    // Text that is not a number becomes 0 here and is left to the rate check below.
    options.baud = parser.value(QStringLiteral("baud")).toInt();
    options.store = parser.value(QStringLiteral("store"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    if (!QRegularExpression(QStringLiteral("^COM[1-9][0-9]*$")).match(options.port).hasMatch()) {
        Fail(TextOf("Simulator", "the port must be named COMn"));
        return false;
    }
    if (std::find(kModuleBaudRates.begin(), kModuleBaudRates.end(), options.baud) ==
        kModuleBaudRates.end()) {
        Fail(TextOf("Simulator", "the rate must be 115200, 230400, 345600 or 518400"));
        return false;
    }
    // The option may be repeated; faults keep the order of the command line, and main adds them to
    // the engine in that order.
    for (const QString& text : parser.values(QStringLiteral("fault"))) {
        const std::optional<ModuleFault> fault = ParseModuleFault(text);
        if (!fault) {
            Fail(TextOf("Simulator", "bad fault '%1'").Arg(text));
            return false;
        }
        options.faults.push_back(*fault);
    }
    return true;
}

// Serves the line until a stop signal or a simulated disconnect.
void Serve(PtyLine& line, ModuleEngine& module, bool verbose) {
    // IgnoredBytes() is treated as a running total, so the last total shown is kept and the
    // difference printed: 12 before and 20 now gives "8 bytes".
    long long ignoredShown = 0;
    while (!stopRequested) {
        pollfd in{line.Master(), POLLIN, 0};
        const int ready = poll(&in, 1, kIdleMs);
        // Silence for kIdleMs is reported to the engine, so that bytes of a broken-off frame are
        // not joined to the next one.
        if (ready == 0) {
            module.LineIdle();
            continue;
        }
        // A poll cut short by a signal gives ready < 0 and goes straight back to the loop
        // condition. Any other event without input would make poll return at once again and again,
        // hence the sleep.
        if (ready < 0 || !(in.revents & POLLIN)) {
            if (ready > 0) usleep(kIdleMs * 1000);  // no reader at the other end yet
            continue;
        }
        uint8_t chunk[kChunk];
        const ssize_t n = read(line.Master(), chunk, sizeof chunk);
        if (n <= 0) continue;
        // The rate is taken once per chunk, before the engine sees it, and serves as the reference
        // for the delayed answers below.
        const int lineRate = line.LineRate();
        const std::vector<ModuleAnswer> answers = module.Receive(chunk, static_cast<int>(n), lineRate);
        for (const ModuleAnswer& answer : answers) {
            // The sleep holds up the whole loop: input that arrives meanwhile waits in the
            // terminal, and later answers of the same chunk go out after this one.
            if (answer.delayTicks > 0) {
                usleep(static_cast<useconds_t>(answer.delayTicks) * kTickUs);
                // The program moved the line to another rate meanwhile: there the answer is
                // noise that never makes a frame, so it is not delivered at all.
                if (line.LineRate() != lineRate) {
                    if (verbose)
                        Trace("?? ", (TextOf("Simulator", "answer lost: the line moved to %1")
                                                           .Arg(line.LineRate())));
                    continue;
                }
            }
            WriteAll(line.Master(), answer.bytes);
        }
        // The trace comes after the answers are written, so printing does not delay them; a
        // delayed answer also delays its trace.
        if (verbose) {
            if (module.IgnoredBytes() != ignoredShown) {
                Trace("?? ", (TextOf("Simulator", "%1 bytes not understood (line at %2, module at %3)")
                                                   .Arg(module.IgnoredBytes() - ignoredShown)
                                                   .Arg(lineRate)
                                                   .Arg(module.Baud())));
                ignoredShown = module.IgnoredBytes();
            }
            for (const FrameRecord& record : module.Frames()) Print(record);
            std::fflush(stdout);
        }
        // Done without --verbose too, so that the next pass never prints a frame twice.
        module.ClearFrames();
        // Checked after the answers are written, so what the engine still returned for this chunk
        // goes out before the line is closed.
        if (module.Disconnected()) {
            Trace("orvel-module-sim: ", (TextOf("Simulator", "disconnected")));
            return;
        }
    }
}

}  // namespace

// Runs the simulator in a fixed order: language, options, engine, line, service, then clean-up.
// The exit status is 2 for a usage error, 1 when the line cannot be opened or the store not saved,
// and 0 otherwise.
int main(int argc, char* argv[]) {
    UseLanguage(UserLanguage());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvel-module-sim"));
    Options options;
    if (!ParseOptions(QCoreApplication::arguments(), options)) return 2;

    // Faults and stored files are in place before the line exists, so the first frame already
    // meets a fully prepared module.
    ModuleEngine module(options.baud);
    module.SetRecording(options.verbose);
    for (const ModuleFault& fault : options.faults) module.AddFault(fault);
    if (!options.store.isEmpty()) module.Store().Load(options.store);

    // Before Open makes the link: a signal arriving from here on sets the flag instead of killing
    // the process, so the link is still removed.
    CatchStopSignals();
    PtyLine line;
    if (!line.Open(options.folder, options.port, options.baud)) {
        Fail(line.Error());
        return 1;
    }
    Trace("orvel-module-sim: ",
                (TextOf("Simulator", "%1 is %2, module at %3 baud, %4 files, %5 free blocks")
                          .Arg(line.LinkPath())
                          .Arg(line.DevicePath())
                          .Arg(module.Baud())
                          .Arg(module.Store().FileCount())
                          .Arg(module.Store().FreeBlocks())));
    // Standard output is buffered when it is a pipe; the flush lets a script waiting for this line
    // see it at once.
    std::fflush(stdout);

    Serve(line, module, options.verbose);
    // The port name disappears before the store is written, so no program finds a link that nobody
    // serves.
    line.Close();
    // Reached after a stop signal and after a simulated disconnect alike; without --store, Save
    // has nothing to do and returns true.
    const bool saved = module.Store().Save();
    if (!saved) Fail(TextOf("Simulator", "could not save the store"));
    return saved ? 0 : 1;
}
