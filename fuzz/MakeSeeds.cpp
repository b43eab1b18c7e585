// Writes the seed corpus of one fuzz target into a folder, from the generators of the tests:
//   fuzz_seeds wav_import|audio_image|slot_list_file|frame_receiver|recording <folder>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "AudioFixtures.h"
#include "AudioImage.h"
#include "DeviceFrame.h"

using namespace fixtures;

namespace {

// Awkward recordings among plain ones: 1023 bytes cut a 16-bit sample in half, and one seed puts
// the data chunk before the format chunk.
QList<QByteArray> WavSeeds() {
    const QByteArray speech = SpeechPcm(600);
    Format stereo;
    stereo.channels = 2;
    Format slow;
    slow.rate = 8000;
    Format adpcm;
    adpcm.tag = 17;
    return {
        Wav(speech),
        Wav(QByteArray(256, '\0')),
        Wav(speech.left(1023)),
        Riff(FmtChunk() + Chunk("LIST", "INFOodd") + Chunk("data", speech)),
        Riff(Chunk("data", speech) + FmtChunk()),
        Riff(FmtChunk({}, 14) + Chunk("data", speech)),
        Riff(FmtChunk() + Chunk("data", speech.left(400), 0xFFFFFFFF)),
        Riff(FmtChunk(stereo) + Chunk("data", speech)),
        Riff(FmtChunk(slow) + Chunk("data", speech)),
        Riff(FmtChunk(adpcm) + Chunk("data", speech)),
        QByteArray("RIFF") + Le32(0) + QByteArray("WAVE") + QByteArray(300, '\0'),
    };
}

// The WAV seeds, and the speech made by ffmpeg into the other formats a user brings.
QList<QByteArray> RecordingSeeds() {
    QList<QByteArray> seeds = WavSeeds();
    QTemporaryDir scratch;
    const QString wav = scratch.path() + QStringLiteral("/in.wav");
    QFile file(wav);
    // Without the WAV file there is nothing to convert, so the WAV seeds go out alone, without the
    // AMR one either.
    if (!file.open(QIODevice::WriteOnly) || file.write(Wav(SpeechPcm(4000))) <= 0) return seeds;
    // Closing flushes the buffered bytes, so that ffmpeg, which opens the file by its path, finds
    // them all.
    file.close();
    for (const char* format : {"mp3", "m4a", "flac", "ogg", "opus"}) {
        const QString out = scratch.path() + QStringLiteral("/out.") + QLatin1String(format);
        QFile made(out);
        // A format whose conversion fails is skipped without an error, so the number of seeds can
        // vary.
        if (Ffmpeg({QStringLiteral("-i"), wav, QStringLiteral("-ar"), QStringLiteral("48000"),
                    QStringLiteral("-ac"), QStringLiteral("2"), out}) &&
            made.open(QIODevice::ReadOnly))
            seeds << made.readAll();
    }
    QByteArray amr("#!AMR\n");
    // A frame is a head byte and 31 of filling. f * 37 wraps at a byte: frame 7 is filled with 259
    // - 256 = 3.
    for (int f = 0; f < 20; ++f) amr += '\x3C' + QByteArray(31, static_cast<char>(f * 37));
    return seeds << amr;
}

// Lays the header out by hand, so that the lengths it states can contradict the bytes that follow;
// size counts the whole file, header included.
QByteArray Image(const QByteArray& nameBytes, int nameLength, uint32_t dataLength, int size) {
    QByteArray header(kImageHeaderSize, '\0');
    header[0] = static_cast<char>(nameLength);
    // Replaces as many bytes as it inserts, so the header keeps its size; a name of up to 60 bytes
    // ends before the data length at 61.
    header.replace(1, nameBytes.size(), nameBytes);
    // High byte first, in 24 bits: 25000 is 0x0061A8 and gives 00 61 A8.
    header[61] = static_cast<char>(dataLength >> 16);
    header[62] = static_cast<char>(dataLength >> 8);
    header[63] = static_cast<char>(dataLength);
    return (header + QByteArray(size, '\x11')).left(size);
}

// After the 64-byte header a file of 256 bytes has room for 192 of data, so a stated 193 is one
// too many. Name lengths 0 and 61 disagree with the five characters of x.bin.
QList<QByteArray> ImageSeeds() {
    return {
        AudioImageHeader::ForImage(QStringLiteral("hello.bin"), 192).Write() + QByteArray(192, '\x11'),
        Image("a.b.bin", 7, 25000, 25088),
        Image(QByteArray(60, 'n'), 60, 448, 512),
        Image("x.bin", 0, 192, 256),
        Image("x.bin", 61, 192, 256),
        Image("x.bin", 5, 0xFFFFFF, 256),
        Image("x.bin", 5, 193, 256),
        Image("x.bin", 5, 64, 255),
    };
}

QList<QByteArray> ListSeeds() {
    QByteArray scratch = "[Files]\r\n";
    for (int n = 1; n <= 240; ++n) scratch += "File" + QByteArray::number(n) + "=\r\n";
    QByteArray filled = scratch;
    // Just one line changes: the = keeps File70 to File79 out, and File17 does not contain File7.
    // SlotListFileFuzz replaces $D/ with its scratch folder, where a.bin is a valid image.
    filled.replace("File7=\r\n", "File7=$D/a.bin\r\n");
    return {
        scratch,
        filled,
        "[Files]\r\nFile7=$D/a.bin\r\nFile8=$D/gone.bin\r\n",
        "; made elsewhere\r\n[general]\r\nFile1=nope\r\n\r\n [ fILES ] \r\nfIlE2 = \"$D/a.bin\"\r\n"
        "FILE3=$D/a.bin\r\nFile4\r\nfile3=second\r\n[files]\r\nFile5=$D/a.bin\r\n",
        "[Other]\r\nFile1=keep\r\n[files]\r\nFILE3=old\r\nName=x\r\n\r\n[Tail]\r\nk=v\r\n",
        "[Files]\r\nFile1=\xc4\xe3\xba\xc3.bin\r\nFile2='q'\r\n",
        "",
    };
}

QByteArray Frame(uint8_t command, const QByteArray& payload) {
    std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
    FillFrame(frame.data(), command, reinterpret_cast<const uint8_t*>(payload.constData()),
              static_cast<int>(payload.size()));
    frame.back() = FrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

// Limits in 20 ms units, then each byte after a gap in 10 ms units.
QByteArray Line(int firstLimitMs, int interLimitMs, const QByteArray& bytes, int gapUnits = 0) {
    QByteArray line;
    // A limit has one byte, so 5100 ms at most, and is rounded down to 20 ms: 2500 becomes 125.
    line += static_cast<char>(firstLimitMs / 20);
    line += static_cast<char>(interLimitMs / 20);
    // The first byte has a gap before it too, so n bytes take 2n here; a gap of 49 means 490 ms,
    // just inside a 500 ms limit.
    for (char byte : bytes) line += QByteArray(1, static_cast<char>(gapUnits)) + byte;
    return line;
}

QList<QByteArray> FrameSeeds() {
    const QByteArray sync = Frame(0x07, {});
    const QByteArray index = Frame(0x0F, QByteArray(129, '\xff'));
    QByteArray bad = Frame(0x01, QByteArray(1, '\0'));
    // Changed after Frame stored the checksum, which is not reckoned again.
    bad[5] = 0;
    return {
        Line(1000, 500, sync),
        Line(1000, 500, index + sync),
        Line(2500, 500, QByteArray("\x00\x13") + Frame(0x10, "x") + bad + Frame(0x08, QByteArray(1, '\0'))),
        Line(500, 500, bad.repeated(20)),
        Line(1000, 500, QByteArray(200, '\x33'), 5),
        Line(1000, 500, sync, 49),
        Line(0, 0, QByteArray("\x55") + sync),
    };
}

// Speech, a full-scale square and silence, from a few start states and at a few lengths.
QList<QByteArray> SearchSeeds() {
    const QByteArray speech = SpeechPcm(1000);
    QByteArray square;
    for (int i = 0; i < 64; ++i) square += Le16(i % 16 < 8 ? 32767 : -32768);
    // The layout SearchFuzz reads. A length below 240 stands for 1 + 4 * length samples: 200 asks
    // for 801, so the 500 given are repeated. From 240 on it is 16384 + 256 * (length - 240): 250
    // asks for 18944.
    auto seed = [](int predictor, int stepIndex, int length, const QByteArray& samples) {
        return Le16(predictor) + QByteArray(1, static_cast<char>(stepIndex)) +
               QByteArray(1, static_cast<char>(length)) + samples;
    };
    return {
        seed(0, 0, 200, speech.left(1000)),
        seed(8191, 83, 30, speech.left(200)),
        seed(-8192, 40, 100, square),
        seed(0, 0, 250, speech),  // past the first segment
        seed(100, 20, 1, QByteArray(20, '\0')),
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds TARGET FOLDER\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    QList<QByteArray> seeds;
    if (target == QLatin1String("wav_import")) seeds = WavSeeds();
    else if (target == QLatin1String("audio_image")) seeds = ImageSeeds();
    else if (target == QLatin1String("slot_list_file")) seeds = ListSeeds();
    else if (target == QLatin1String("frame_receiver")) seeds = FrameSeeds();
    else if (target == QLatin1String("recording")) seeds = RecordingSeeds();
    else if (target == QLatin1String("search")) seeds = SearchSeeds();
    else {
        std::fprintf(stderr, "unknown target %s\n", argv[1]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(folder)) return 1;
    for (int i = 0; i < seeds.size(); ++i) {
        QFile file(folder + QStringLiteral("/seed-%1").arg(i));
        // An empty seed passes, as 0 bytes written equals its size.
        if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size()) return 1;
    }
    return 0;
}
