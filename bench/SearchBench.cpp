// The search encoder against the standard encoder and ffmpeg's IMA ADPCM trellis, in one run,
// on speech made with espeak-ng and resampled once to 16 kHz by sox, so every encoder sees the
// same samples. Each row gives the SNR of what the decoder plays against those samples; the
// last rows give the CPU time per sample of each encoder over all signals, each on one thread
// as ffmpeg's runs, and the search encoder's wall and CPU time on every processor (more CPU
// than on one where two threads share a core). ffmpeg's CPU is its
// process's user and system time less that of a run that only copies the samples, so its
// start-up and file handling do not count against it.
//
// Each signal also goes through the whole conversion, as `orvelctl convert` writes it, with both
// encoders (the conv columns): a loss between the encoder alone and what users get shows there.
//
// With `long`, also compares the whole-process CPU of `orvelctl convert --encoder search` on a
// 5-minute WAV with ffmpeg's `-trellis 4`, and times the window's conversion path (reading,
// resampling and levelling with the media libraries, the search encoder, the image writer) on a
// 30-minute 44.1 kHz stereo MP3 made from the speech, looped, with the longest its events wait.
//
// With `quick`, leaves ffmpeg out: the standard and search encoders only, for trying changes.
//
//   orvel_search_bench [quick] [long]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "Adpcm.h"
#include "AdpcmSearch.h"
#include "AudioImage.h"
#include "BenchUi.h"
#include "RecordingImport.h"
#include "Ui.h"

extern char** environ;

namespace {

struct Speech {
    const char* name;
    const char* voice;
    int wordsPerMinute;
    const char* text;
};

const char* const kMandarin =
    "欢迎使用语音播放模块。请在听到提示音后说出您的姓名。今天晴，最高气温二十五度，最低气温十六度。"
    "列车即将进站，请站在黄色安全线以内。本次列车开往北京南站，途经天津和济南。"
    "您的订单已经发货，预计三天内送达。如需帮助，请拨打客服电话，我们将竭诚为您服务。";
const char* const kEnglish =
    "Welcome to the voice playback module. Please state your name after the tone. Today will be "
    "sunny with a high of twenty five degrees. The train now arriving at platform two is the "
    "express service to the airport, calling at Central and Harbour Bridge. Your order has "
    "shipped and should arrive within three days. For help, call our service line at any time.";

const Speech kSpeech[] = {
    {"Mandarin", "cmn", 175, kMandarin},
    {"Mandarin fast", "cmn", 260, kMandarin},
    {"English", "en-us", 175, kEnglish},
    {"English slow", "en-us", 120, kEnglish},
};

// Runs a program to its end; its user and system CPU time into `cpu`.
// Its standard output goes nowhere: only the benchmark's table is printed.
bool Run(const std::vector<std::string>& args, double* cpu = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    if (cpu)
        *cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The 16-bit samples of a mono WAV file's data chunk.
std::vector<int16_t> ReadWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    int offset = 12;
    while (offset + 8 <= bytes.size()) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + offset + 4);
        if (std::memcmp(bytes.constData() + offset, "data", 4) == 0) {
            const int count = static_cast<int>(std::min<qint64>(length, bytes.size() - offset - 8) / 2);
            std::vector<int16_t> samples(count);
            std::memcpy(samples.data(), bytes.constData() + offset + 8, count * 2);
            return samples;
        }
        offset += 8 + static_cast<int>(length + (length & 1));
    }
    return {};
}

std::vector<int16_t> ReadRaw(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& played) {
    double signal = 0, noise = 0;
    const size_t n = std::min(original.size(), played.size());
    for (size_t i = 0; i < n; ++i) {
        signal += double(original[i]) * original[i];
        noise += double(original[i] - played[i]) * (original[i] - played[i]);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::vector<int16_t> Played(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() * 2);
    AdpcmState state;
    AdpcmDecodeBytes(state, bytes.data(), bytes.size(), out.data());
    return out;
}

// orvelctl of the same build.
std::string Orvelctl() {
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/orvelctl")).toStdString();
}

// What the module plays for an image file.
std::vector<int16_t> PlayedImage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray image = file.readAll();
    if (image.size() < kImageHeaderSize) return {};
    const AudioImageHeader header = AudioImageHeader::Read(image.constData());
    const qint64 length = std::min<qint64>(header.DataLength, image.size() - kImageHeaderSize);
    return Played(std::vector<uint8_t>(image.begin() + kImageHeaderSize, image.begin() + kImageHeaderSize + length));
}

constexpr int kTrellis[] = {4, 6, 8};
constexpr int kColumns = 2 + 1 + 3;  // standard, search, ffmpeg without trellis, the trellises

struct Totals {
    double cpu[kColumns] = {};
    double conversionCpu[2] = {};  // orvelctl convert's whole process, standard and search
    double searchWall = 0;
    double searchEverywhereCpu = 0;
    double samples = 0;
};

bool Measure(const Speech& speech, const QString& dir, bool quick, Totals& totals) {
    const std::string raw = (dir + QStringLiteral("/espeak.wav")).toStdString();
    const QString wav = dir + QStringLiteral("/%1.wav").arg(QString::fromUtf8(speech.name).replace(' ', '-'));
    if (!Run({"espeak-ng", "-v", speech.voice, "-s", std::to_string(speech.wordsPerMinute), "-w", raw,
              speech.text}) ||
        !Run({"sox", "-V1", "-D", raw, "-r", "16000", "-b", "16", "-c", "1", wav.toStdString()})) {
        std::fprintf(stderr, "espeak-ng or sox failed for %s\n", speech.name);
        return false;
    }
    std::vector<int16_t> samples = ReadWav(wav);
    samples.resize(samples.size() & ~size_t(1));
    if (samples.empty()) return false;
    const size_t n = samples.size();
    double snr[kColumns + 2] = {};  // and both encoders through the conversion

    std::vector<uint8_t> bytes(n / 2);
    AdpcmState state;
    double start = CpuSeconds();
    AdpcmEncodePairs(state, reinterpret_cast<const uint8_t*>(samples.data()), n / 2, bytes.data());
    totals.cpu[0] += CpuSeconds() - start;
    snr[0] = SnrDb(samples, Played(bytes));

    // On one thread, as ffmpeg's encoder runs; then on every processor, as the window runs it.
    state = AdpcmState{};
    start = CpuSeconds();
    AdpcmSearchEncodePairs(state, samples.data(), n / 2, bytes.data(), 1);
    totals.cpu[1] += CpuSeconds() - start;
    snr[1] = SnrDb(samples, Played(bytes));
    std::vector<uint8_t> everywhere(n / 2);
    state = AdpcmState{};
    start = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    AdpcmSearchEncodePairs(state, samples.data(), n / 2, everywhere.data());
    totals.searchWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    totals.searchEverywhereCpu += CpuSeconds() - start;
    if (everywhere != bytes) {
        std::fprintf(stderr, "the search encoder's codes differ with the number of threads\n");
        return false;
    }

    // Through the whole conversion, as `orvelctl convert` writes the image, for both encoders.
    for (int e = 0; e < 2; ++e) {
        const QString out = dir + QStringLiteral("/conv");
        double cpu = 0;
        if (!Run({Orvelctl(), "convert", "--yes", "--out", out.toStdString(), "--encoder",
                  e == 0 ? "standard" : "search", wav.toStdString()},
                 &cpu)) {
            std::fprintf(stderr, "orvelctl convert failed for %s\n", speech.name);
            return false;
        }
        totals.conversionCpu[e] += cpu;
        snr[kColumns + e] = SnrDb(samples, PlayedImage(out + QLatin1Char('/') + QFileInfo(wav).completeBaseName() + ".bin"));
    }

    if (quick) {
        totals.samples += n;
        std::printf("%-14s %5.1f s %9.2f %9.2f %+7.2f %9.2f %9.2f\n", speech.name, n / 16000.0, snr[0], snr[1],
                    snr[1] - snr[0], snr[kColumns], snr[kColumns + 1]);
        std::fflush(stdout);
        return true;
    }
    const std::string input = wav.toStdString();
    const std::string encoded = (dir + QStringLiteral("/ffmpeg.wav")).toStdString();
    const std::string decoded = (dir + QStringLiteral("/ffmpeg.raw")).toStdString();
    double copyCpu = 0;
    if (!Run({"ffmpeg", "-v", "error", "-y", "-i", input, "-c:a", "pcm_s16le", encoded}, &copyCpu))
        return false;
    for (int column = 2; column < kColumns; ++column) {
        const int trellis = column == 2 ? 0 : kTrellis[column - 3];
        double cpu = 0;
        if (!Run({"ffmpeg", "-v", "error", "-y", "-i", input, "-c:a", "adpcm_ima_wav", "-trellis",
                  std::to_string(trellis), encoded},
                 &cpu) ||
            !Run({"ffmpeg", "-v", "error", "-y", "-i", encoded, "-f", "s16le", "-ac", "1", decoded})) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return false;
        }
        totals.cpu[column] += std::max(0.0, cpu - copyCpu);
        snr[column] = SnrDb(samples, ReadRaw(QString::fromStdString(decoded)));
    }
    totals.samples += n;
    std::printf("%-14s %5.1f s %9.2f %9.2f %+7.2f %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", speech.name, n / 16000.0,
                snr[0], snr[1], snr[1] - snr[0], snr[kColumns], snr[kColumns + 1], snr[2], snr[3], snr[4], snr[5]);
    std::fflush(stdout);
    return true;
}

// A 5-minute 16 kHz speech WAV through `orvelctl convert --encoder search` against ffmpeg's
// `-trellis 4`, each the CPU of its whole process: what a user of either pays.
bool FiveMinutes(const QString& dir, const QString& speechWav) {
    const std::string wav = (dir + QStringLiteral("/five.wav")).toStdString();
    if (!Run({"ffmpeg", "-v", "error", "-y", "-stream_loop", "-1", "-i", speechWav.toStdString(), "-t", "300",
              "-c:a", "pcm_s16le", wav}))
        return false;
    const double samples = 300.0 * 16000;
    double ours = 0, theirs = 0;
    const std::string encoded = (dir + QStringLiteral("/five-ffmpeg.wav")).toStdString();
    if (!Run({Orvelctl(), "convert", "--yes", "--out", (dir + QStringLiteral("/conv")).toStdString(), "--encoder",
              "search", wav},
             &ours) ||
        !Run({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "adpcm_ima_wav", "-trellis", "4", encoded}, &theirs))
        return false;
    std::printf("\n5-minute 16 kHz WAV, whole process CPU per sample: orvelctl convert --encoder search %.3f µs, "
                "ffmpeg -trellis 4 %.3f µs (%.2f x)\n",
                ours * 1e6 / samples, theirs * 1e6 / samples, ours / theirs);
    return true;
}

int LongConversion(const QString& dir, const QString& speechWav) {
    if (!FiveMinutes(dir, speechWav)) {
        std::fprintf(stderr, "the 5-minute comparison failed\n");
        return 1;
    }
    const QString mp3Path = dir + QStringLiteral("/long.mp3");
    const std::string mp3 = mp3Path.toStdString();
    std::printf("\nmaking a 30-minute 44.1 kHz stereo MP3 of looped speech...\n");
    std::fflush(stdout);
    if (!Run({"ffmpeg", "-v", "error", "-y", "-stream_loop", "-1", "-i", speechWav.toStdString(), "-t",
              "1800", "-ar", "44100", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k", mp3})) {
        std::fprintf(stderr, "ffmpeg failed to make the MP3\n");
        return 1;
    }
    QDir().mkpath(dir + QStringLiteral("/bin"));
    BenchUi ui;
    RecordingReport report;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const CommandResult result =
        ConvertRecordingInto(mp3Path, dir + QStringLiteral("/bin/"), WindowRecordingOptions(), ui, report);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("window's conversion of the 30-minute MP3: %.1f s wall, %.1f s CPU, %lld samples at 16 kHz%s\n",
                wall, cpu, static_cast<long long>(report.samples), QFile::exists(report.image) ? "" : " (NO IMAGE)");
    std::printf("  the longest the window's events would have waited: %lld ms, ending at %d %% of the bar\n",
                static_cast<long long>(ui.longestWaitMs), ui.longestWaitAt);
    (void)result;
    if (!QFile::exists(report.image)) {
        std::printf("%s\n", qPrintable(ui.result));
        return 1;
    }
    // Everything but the search: the same path with the standard encoder, which costs little.
    RecordingOptions standard = WindowRecordingOptions();
    standard.encoder = AdpcmEncoderKind::kStandard;
    const auto standardStart = std::chrono::steady_clock::now();
    const double standardCpu = CpuSeconds();
    ConvertRecordingInto(mp3Path, dir + QStringLiteral("/bin/"), standard, ui, report);
    std::printf("the same with the standard encoder: %.1f s wall, %.1f s CPU\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - standardStart).count(),
                CpuSeconds() - standardCpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool withLong = app.arguments().contains(QStringLiteral("long"));
    const bool quick = app.arguments().contains(QStringLiteral("quick"));
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    std::printf("SNR in dB against the 16 kHz input\n");
    std::printf("%-14s %7s %9s %9s %7s %9s %9s %9s %9s %9s %9s\n", "signal", "length", "standard", "search",
                "gain", "conv std", "conv srch", "ffmpeg", "trellis4", "trellis6", "trellis8");
    std::printf("(standard and search: the encoders alone; conv: what orvelctl convert writes)\n");
    Totals totals;
    for (const Speech& speech : kSpeech)
        if (!Measure(speech, dir.path(), quick, totals)) return 1;
    const char* names[kColumns] = {"standard encoder", "search encoder", "ffmpeg -trellis 0",
                                   "ffmpeg -trellis 4", "ffmpeg -trellis 6", "ffmpeg -trellis 8"};
    std::printf("\nCPU per sample over %.0f samples\n", totals.samples);
    for (int c = 0; c < (quick ? 2 : kColumns); ++c)
        std::printf("%-18s %9.3f µs\n", names[c], totals.cpu[c] * 1e6 / totals.samples);
    std::printf("orvelctl convert, whole process: standard %.3f µs, search %.3f µs CPU per sample\n",
                totals.conversionCpu[0] * 1e6 / totals.samples, totals.conversionCpu[1] * 1e6 / totals.samples);
    std::printf("search encoder on every processor (%u): %.3f µs wall, %.3f µs CPU per sample\n",
                std::thread::hardware_concurrency(), totals.searchWall * 1e6 / totals.samples,
                totals.searchEverywhereCpu * 1e6 / totals.samples);
    if (withLong) return LongConversion(dir.path(), dir.path() + QStringLiteral("/Mandarin.wav"));
    return 0;
}
