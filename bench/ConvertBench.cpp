// Times the WAV import on one recording, through the same command the import button runs,
// or the encoder loop alone on the recording's samples held in memory.
//
//   orvel_convert_bench convert <in.wav> <appDir/>   image into appDir/bin, time and peak memory
//   orvel_convert_bench encode <in.wav>              ns per sample of the encoder loop

#include <sys/mman.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Adpcm.h"
#include "Captions.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Chooses the given file, agrees to replace, keeps the result text.
class BenchUi : public Ui {
public:
    explicit BenchUi(QString path) : path_(std::move(path)) {}
    QString result;
    int progressSteps = 0;

    void ShowMessage(const QString& text) override { result = text; }
    bool AskOkCancel(const QString&) override { return true; }
    QString ChooseOpenFile(const FileDialogRequest&) override { return path_; }
    QString ChooseSaveFile(const FileDialogRequest&) override { return QString(); }
    void BeginLongOperation(int) override {}
    void ShowProgress(int) override { ++progressSteps; }
    void EndLongOperation() override {}

private:
    QString path_;
};

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Convert(const QString& wav, const QString& appDir) {
    QDir().mkpath(appDir + QStringLiteral("bin"));
    const qint64 samples = (QFile(wav).size() - 44) / 2;
    BenchUi ui(wav);
    const auto start = Clock::now();
    ImportWavCommand(ui, appDir, Caption::kBtnFileConvert);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("convert: %s\n", ui.result.toUtf8().constData());
    std::printf("convert: %.3f s for ~%lld samples, %.1f M samples/s, %.2f ns/sample\n", seconds,
                static_cast<long long>(samples), samples / seconds / 1e6, seconds * 1e9 / samples);
    std::printf("convert: peak resident memory %ld KiB\n", PeakKiB());
    return ui.result == WavImportText::kSuccess ? 0 : 1;
}

int EncodeLoop(const QString& wav) {
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const qint64 size = file.size();
    const uchar* map = file.map(0, size);
    if (!map) return 1;
    // The recording's data chunk; the search is loose since the file is our own.
    qint64 offset = 12;
    quint32 length = 0;
    while (offset + 8 <= size) {
        length = qFromLittleEndian<quint32>(map + offset + 4);
        if (std::memcmp(map + offset, "data", 4) == 0) break;
        offset += 8 + length + (length & 1);
    }
    const qint64 pcmBytes = qMin<qint64>(length, size - offset - 8) & ~qint64(3);
    std::vector<uint8_t> pcm(map + offset + 8, map + offset + 8 + pcmBytes);
    std::vector<uint8_t> out(pcmBytes / 4);
    double best = 1e9;
    unsigned check = 0;
    for (int run = 0; run < 5; ++run) {
        AdpcmState state;
        AdpcmReset(state);
        const auto start = Clock::now();
        AdpcmEncodePairs(state, pcm.data(), out.size(), out.data());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        check += out[out.size() / 2] + state.StepIndex;
    }
    const double samples = pcmBytes / 2.0;
    std::printf("encode loop: best of 5 %.3f s, %.1f M samples/s, %.2f ns/sample (check %u)\n",
                best, samples / best / 1e6, best * 1e9 / samples, check);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("convert")) return Convert(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("encode")) return EncodeLoop(args[2]);
    std::fprintf(stderr, "usage: %s convert <in.wav> <appDir/> | encode <in.wav>\n", argv[0]);
    return 2;
}
