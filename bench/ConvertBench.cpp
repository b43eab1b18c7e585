// Times the WAV import on one recording, through the same command the import button runs,
// or the encoder loop alone on the recording's samples held in memory.
//
//   orvel_convert_bench convert <in.wav> <appDir/>   image into appDir/bin, time and peak memory
//   orvel_convert_bench encode <in.wav>              ns per sample of the encoder loop
//   orvel_convert_bench search <in.wav>              the search encoder against the standard:
//                                                    time and signal-to-noise ratio of each

#include <sys/mman.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Adpcm.h"
#include "AdpcmSearch.h"
#include "BenchUi.h"
#include "Captions.h"
#include "Language.h"
#include "Ui.h"
#include "WavImport.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    const CommandResult result = ImportWavFileCommand(ui, appDir, Say(Caption::kBtnFileConvert));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("convert: %s\n", ui.result.toUtf8().constData());
    std::printf("convert: %.3f s for ~%lld samples, %.1f M samples/s, %.2f ns/sample\n", seconds,
                static_cast<long long>(samples), samples / seconds / 1e6, seconds * 1e9 / samples);
    std::printf("convert: peak resident memory %ld KiB\n", PeakKiB());
    return result.outcome == CommandOutcome::kSuccess ? 0 : 1;
}

// The PCM bytes of one of our own 16 kHz mono 16-bit recordings, whole pairs of samples.
std::vector<uint8_t> ReadPcm(const QString& wav) {
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    const uchar* map = file.map(0, size);
    if (!map) return {};
    // The recording's data chunk; the search is loose since the file is our own.
    qint64 offset = 12;
    quint32 length = 0;
    while (offset + 8 <= size) {
        length = qFromLittleEndian<quint32>(map + offset + 4);
        if (std::memcmp(map + offset, "data", 4) == 0) break;
        offset += 8 + length + (length & 1);
    }
    const qint64 pcmBytes = qMin<qint64>(length, size - offset - 8) & ~qint64(3);
    return std::vector<uint8_t>(map + offset + 8, map + offset + 8 + pcmBytes);
}

int EncodeLoop(const QString& wav) {
    const std::vector<uint8_t> pcm = ReadPcm(wav);
    if (pcm.empty()) return 1;
    const qint64 pcmBytes = static_cast<qint64>(pcm.size());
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

// Signal-to-noise ratio in dB of what the decoder plays for `adpcm` against `pcm`.
double Snr(const std::vector<int16_t>& pcm, const std::vector<uint8_t>& adpcm) {
    std::vector<int16_t> played(adpcm.size() * 2);
    AdpcmState state;
    AdpcmReset(state);
    AdpcmDecodeBytes(state, adpcm.data(), adpcm.size(), played.data());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < played.size(); ++i) {
        signal += double(pcm[i]) * pcm[i];
        noise += double(pcm[i] - played[i]) * (pcm[i] - played[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

int Search(const QString& wav) {
    const std::vector<uint8_t> bytes = ReadPcm(wav);
    if (bytes.empty()) return 1;
    std::vector<int16_t> pcm(bytes.size() / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = qFromLittleEndian<qint16>(bytes.data() + 2 * i);
    std::vector<uint8_t> standard(pcm.size() / 2), search(pcm.size() / 2);
    AdpcmState state;
    AdpcmReset(state);
    auto start = Clock::now();
    AdpcmEncodePairs(state, bytes.data(), standard.size(), standard.data());
    const double standardSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    AdpcmReset(state);
    start = Clock::now();
    AdpcmSearchEncodePairs(state, pcm.data(), search.size(), search.data());
    const double searchSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double standardSnr = Snr(pcm, standard), searchSnr = Snr(pcm, search);
    std::printf("standard encoder: %.3f s, SNR %.2f dB\n", standardSeconds, standardSnr);
    std::printf("search encoder:   %.3f s, SNR %.2f dB, gain %+.2f dB, %.1f ns/sample\n",
                searchSeconds, searchSnr, searchSnr - standardSnr, searchSeconds * 1e9 / pcm.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("convert")) return Convert(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("encode")) return EncodeLoop(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("search")) return Search(args[2]);
    std::fprintf(stderr, "usage: %s convert <in.wav> <appDir/> | encode <in.wav> | search <in.wav>\n",
                 argv[0]);
    return 2;
}
