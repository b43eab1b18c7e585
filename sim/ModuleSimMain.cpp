// orvel-module-sim: the simulated voice module on a pseudo-terminal, linked as
// <folder>/ports/COMn so that the program finds it under that port name.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "Language.h"
#include "ModuleEngine.h"
#include "PtyLine.h"

namespace {

constexpr int kIdleMs = 50;  // a pause this long ends a half-received frame
constexpr int kChunk = 4096;
constexpr int kTickUs = 100000;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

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

void Print(const FrameRecord& record) {
    constexpr size_t kShownBytes = 24;
    std::printf("%s %-15s %6d |", record.received ? "<-" : "->", CommandName(record.bytes[2]),
                record.baud);
    for (size_t i = 0; i < std::min(record.bytes.size(), kShownBytes); ++i)
        std::printf(" %02X", record.bytes[i]);
    if (record.bytes.size() > kShownBytes) std::printf(" ... (%zu bytes)", record.bytes.size());
    std::printf("\n");
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, kIdleMs) <= 0) return;  // nobody reads: the answer is lost
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

struct Options {
    QString folder;
    QString port;
    int baud = 0;
    QString store;
    bool verbose = false;
    std::vector<ModuleFault> faults;
};

bool ParseOptions(const QStringList& arguments, Options& options) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The simulated voice module on a pseudo-terminal, linked as <folder>/ports/<port>."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("folder"), QStringLiteral("Start-up folder of the program (default: .)."),
         QStringLiteral("dir"), QStringLiteral(".")},
        {QStringLiteral("port"), QStringLiteral("Port name to appear as (default: COM1)."),
         QStringLiteral("COMn"), QStringLiteral("COM1")},
        {QStringLiteral("baud"),
         QStringLiteral("Rate the module starts at: 115200, 230400, 345600 or 518400 (default 115200)."),
         QStringLiteral("rate"), QStringLiteral("115200")},
        {QStringLiteral("store"), QStringLiteral("Keep the module's files in this folder between runs."),
         QStringLiteral("dir")},
        {QStringLiteral("verbose"), QStringLiteral("Print every frame received and sent.")},
        {QStringLiteral("fault"),
         QStringLiteral("Inject a fault, kind[:command][@frame][=value]; kinds: silent, checksum, "
                        "command, length, status, delay (value in read ticks), disconnect, datalength, flood, "
                        "boot (the first value frames, or 1, unanswered). "
                        "Repeatable."),
         QStringLiteral("fault")},
    });
    // A usage error is status 2 like a wrong value (Qt's own handling would end with 1);
    // --help and --help-all are then shown as Qt shows them.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "orvel-module-sim: %s\n", qPrintable(parser.errorText()));
        return false;
    }
    parser.process(arguments);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvel-module-sim: takes no arguments: %s\n",
                     qPrintable(parser.positionalArguments().join(QLatin1Char(' '))));
        return false;
    }
    options.folder = parser.value(QStringLiteral("folder"));
    options.port = parser.value(QStringLiteral("port")).toUpper();
    options.baud = parser.value(QStringLiteral("baud")).toInt();
    options.store = parser.value(QStringLiteral("store"));
    options.verbose = parser.isSet(QStringLiteral("verbose"));
    if (!QRegularExpression(QStringLiteral("^COM[1-9][0-9]*$")).match(options.port).hasMatch()) {
        std::fprintf(stderr, "orvel-module-sim: the port must be named COMn\n");
        return false;
    }
    if (std::find(kModuleBaudRates.begin(), kModuleBaudRates.end(), options.baud) ==
        kModuleBaudRates.end()) {
        std::fprintf(stderr, "orvel-module-sim: the rate must be 115200, 230400, 345600 or 518400\n");
        return false;
    }
    for (const QString& text : parser.values(QStringLiteral("fault"))) {
        const std::optional<ModuleFault> fault = ParseModuleFault(text);
        if (!fault) {
            std::fprintf(stderr, "orvel-module-sim: bad fault '%s'\n", qPrintable(text));
            return false;
        }
        options.faults.push_back(*fault);
    }
    return true;
}

// Serves the line until a stop signal or a simulated disconnect.
void Serve(PtyLine& line, ModuleEngine& module, bool verbose) {
    long long ignoredShown = 0;
    while (!stopRequested) {
        pollfd in{line.Master(), POLLIN, 0};
        const int ready = poll(&in, 1, kIdleMs);
        if (ready == 0) {
            module.LineIdle();
            continue;
        }
        if (ready < 0 || !(in.revents & POLLIN)) {
            if (ready > 0) usleep(kIdleMs * 1000);  // no reader at the other end yet
            continue;
        }
        uint8_t chunk[kChunk];
        const ssize_t n = read(line.Master(), chunk, sizeof chunk);
        if (n <= 0) continue;
        const int lineRate = line.LineRate();
        const std::vector<ModuleAnswer> answers = module.Receive(chunk, static_cast<int>(n), lineRate);
        for (const ModuleAnswer& answer : answers) {
            if (answer.delayTicks > 0) {
                usleep(static_cast<useconds_t>(answer.delayTicks) * kTickUs);
                // The program moved the line to another rate meanwhile: there the answer is
                // noise that never makes a frame, so it is not delivered at all.
                if (line.LineRate() != lineRate) {
                    if (verbose) std::printf("?? answer lost: the line moved to %d\n", line.LineRate());
                    continue;
                }
            }
            WriteAll(line.Master(), answer.bytes);
        }
        if (verbose) {
            if (module.IgnoredBytes() != ignoredShown) {
                std::printf("?? %lld bytes not understood (line at %d, module at %d)\n",
                            module.IgnoredBytes() - ignoredShown, lineRate, module.Baud());
                ignoredShown = module.IgnoredBytes();
            }
            for (const FrameRecord& record : module.Frames()) Print(record);
            std::fflush(stdout);
        }
        module.ClearFrames();
        if (module.Disconnected()) {
            std::printf("orvel-module-sim: disconnected\n");
            return;
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    UseLanguage(UserLanguage());
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvel-module-sim"));
    Options options;
    if (!ParseOptions(QCoreApplication::arguments(), options)) return 2;

    ModuleEngine module(options.baud);
    module.SetRecording(options.verbose);
    for (const ModuleFault& fault : options.faults) module.AddFault(fault);
    if (!options.store.isEmpty()) module.Store().Load(options.store);

    CatchStopSignals();
    PtyLine line;
    if (!line.Open(options.folder, options.port, options.baud)) {
        std::fprintf(stderr, "orvel-module-sim: %s\n", qPrintable(line.Error()));
        return 1;
    }
    std::printf("orvel-module-sim: %s is %s, module at %d baud, %d files, %d free blocks\n",
                qPrintable(line.LinkPath()), qPrintable(line.DevicePath()), module.Baud(),
                module.Store().FileCount(), module.Store().FreeBlocks());
    std::fflush(stdout);

    Serve(line, module, options.verbose);
    line.Close();
    const bool saved = module.Store().Save();
    if (!saved) std::fprintf(stderr, "orvel-module-sim: could not save the store\n");
    return saved ? 0 : 1;
}
