// Downloads the largest image the simulated module can hold (its 254 free blocks of 64 KiB:
// 65,024 pages, 16.6 MB; the largest image file, 65,535 pages, needs two blocks more) into
// orvel-module-sim over a pseudo-terminal, through the same download command the window runs,
// in normal and in rapid mode, and compares the wall time with the time the bytes need on a
// real line.
//
//   orvel_download_bench <orvel-module-sim> [pages]

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "AudioImage.h"
#include "BenchUi.h"
#include "Download.h"
#include "QtSerialPort.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "Ui.h"

namespace {

using Clock = std::chrono::steady_clock;
// Shared by the simulator's arguments, the port settings and the line time, so the three cannot
// drift apart.
constexpr int kLineBaud = 518400;
constexpr double kBitsPerByte = 10;  // start, 8 data, stop

// Counts the bytes that cross the line in each direction.
class CountingPort : public ForwardingSerialPort {
public:
    explicit CountingPort(SerialPort& port) : ForwardingSerialPort(port) {}
    long long sent = 0;
    long long received = 0;

    // A negative result is passed on unchanged but adds nothing to the count, and a short write
    // counts only what was taken.
    int Write(const uint8_t* data, int size) override {
        const int n = Inner().Write(data, size);
        sent += n > 0 ? n : 0;
        return n;
    }
    int Read(uint8_t* data, int size) override {
        const int n = Inner().Read(data, size);
        received += n > 0 ? n : 0;
        return n;
    }
};

// `who` is RUSAGE_SELF or RUSAGE_CHILDREN. The total runs from the start of the process, so timing
// one stretch takes the difference of two calls.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A high-water mark for the whole process: the second mode's figure can never be below the
// first's.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Fills each page with bytes p * 7 + i cut to 8 bits, so page 0 counts from 0 and page 1 from 7,
// and neighbouring pages differ. The data length in the header leaves out the header itself, so
// both together fill the pages exactly.
bool WriteImage(const QString& path, int pages) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray page(kPageSize, '\0');
    for (int p = 0; p < pages; ++p) {
        for (int i = 0; i < kPageSize; ++i) page[i] = static_cast<char>(p * 7 + i);
        if (p == 0) page.replace(0, kImageHeaderSize, AudioImageHeader::ForImage(
                                     QStringLiteral("bench.bin"), pages * kPageSize - kImageHeaderSize).Write());
        if (file.write(page) != kPageSize) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvel_download_bench <orvel-module-sim> [pages]\n");
        return 2;
    }
    const int pages = argc > 2 ? std::atoi(argv[2]) : kEmptyModulePages;
    // Declared before the process and the port, so it is destroyed after them and the folder
    // outlasts its users.
    QTemporaryDir folder;
    const QString appDir = folder.path() + QLatin1Char('/');
    const QString image = appDir + QStringLiteral("bench.bin");
    if (!WriteImage(image, pages)) return 1;
    SlotList slots;
    slots.Fill(1, image, pages);

    QProcess sim;
    sim.setProgram(QString::fromLocal8Bit(argv[1]));
    sim.setArguments({QStringLiteral("--folder"), folder.path(), QStringLiteral("--port"),
                      QStringLiteral("COM1"), QStringLiteral("--baud"), QString::number(kLineBaud)});
    sim.start();
    // The simulator's first output is taken as the sign that it is ready; the wait for it is
    // limited to 10 seconds.
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "orvel-module-sim did not start\n");
        return 1;
    }

    std::printf("image: %d pages, %lld bytes\n", pages, static_cast<long long>(pages) * kPageSize);
    QtSerialPort real(appDir);
    bool ok = true;
    for (const DownloadMode mode : {DownloadMode::kNormal, DownloadMode::kRapid}) {
        // New for each mode, so the counts start at zero while the real port and the simulator
        // carry over.
        CountingPort port(real);
        Uart uart(port);
        BenchUi ui;
        const QString caption = mode == DownloadMode::kRapid ? QStringLiteral("rapid") : QStringLiteral("normal");
        const double cpuBefore = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        const CommandResult result =
            DownloadSingleCommand(ui, uart, slots, 1, {caption, {QStringLiteral("COM1"), kLineBaud}, mode});
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
        // Adds both directions as if they took turns on the line: 51,840 bytes in total make 1.0
        // s.
        const double line = (port.sent + port.received) * kBitsPerByte / kLineBaud;
        std::printf("%-6s: %s\n", qPrintable(caption), ui.result.toUtf8().constData());
        std::printf("%-6s: %lld bytes out, %lld bytes in, line time %.1f s at %d baud, "
                    "wall %.2f s (%.2f %% of the line time), CPU %.2f s, peak memory %ld KiB\n",
                    qPrintable(caption), port.sent, port.received, line, kLineBaud, wall,
                    100 * wall / line, cpu, PeakKiB());
        // The command has already run here, so a failed normal run still lets the rapid one go
        // ahead.
        ok = ok && result.outcome == CommandOutcome::kSuccess;
    }
    sim.terminate();
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, so the simulator's
    // CPU time can be read only after this.
    sim.waitForFinished();
    std::printf("simulator CPU: %.2f s over both runs\n", CpuSeconds(RUSAGE_CHILDREN));
    return ok ? 0 : 1;
}
