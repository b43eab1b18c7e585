#pragma once

// Small generated WAV files and audio images for the audio tests.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fixtures {

inline QByteArray Le16(int value) {
    char b[2];
    qToLittleEndian<quint16>(static_cast<quint16>(value), b);
    return QByteArray(b, 2);
}

inline QByteArray Le32(quint32 value) {
    char b[4];
    qToLittleEndian<quint32>(value, b);
    return QByteArray(b, 4);
}

// A chunk with its pad byte; `declaredSize` overrides the size field when not negative.
inline QByteArray Chunk(const char* tag, const QByteArray& body, qint64 declaredSize = -1) {
    QByteArray chunk(tag, 4);
    chunk += Le32(static_cast<quint32>(declaredSize < 0 ? body.size() : declaredSize));
    chunk += body;
    if (body.size() % 2) chunk += '\0';
    return chunk;
}

struct Format {
    int tag = 1;
    int channels = 1;
    int rate = 16000;
    int blockAlign = 2;
};

inline QByteArray FmtChunk(const Format& f = {}, int size = 16) {
    QByteArray body = Le16(f.tag) + Le16(f.channels) + Le32(f.rate) +
                      Le32(f.rate * f.blockAlign) + Le16(f.blockAlign) + Le16(16);
    return Chunk("fmt ", body.left(size));
}

inline QByteArray Riff(const QByteArray& chunks) {
    return QByteArray("RIFF") + Le32(4 + chunks.size()) + QByteArray("WAVE") + chunks;
}

// A plain 16 kHz mono recording of the given PCM bytes.
inline QByteArray Wav(const QByteArray& pcm) {
    return Riff(FmtChunk() + Chunk("data", pcm));
}

// Speech-like test signal: a few drifting partials under a slow envelope, plus a little noise.
inline QByteArray SpeechPcm(int samples, uint32_t seed = 1) {
    QByteArray pcm(samples * 2, '\0');
    uint32_t noise = seed;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 16000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
        double v = envelope * (9000 * std::sin(2 * M_PI * (140 + 20 * std::sin(t)) * t) +
                               5000 * std::sin(2 * M_PI * 720 * t) +
                               2500 * std::sin(2 * M_PI * 2400 * t));
        noise = noise * 1664525u + 1013904223u;
        v += static_cast<int>(noise >> 20) - 2048;
        const int s = static_cast<int>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
        qToLittleEndian<qint16>(static_cast<qint16>(s), pcm.data() + 2 * i);
    }
    return pcm;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An image file of `size` bytes (sparse beyond the header) with the given header fields.
inline bool WriteImage(const QString& path, qint64 size, int nameLength, uint32_t dataLength) {
    QByteArray header(64, '\0');
    header[0] = static_cast<char>(nameLength);
    header.replace(1, 5, "x.bin");
    header[61] = static_cast<char>(dataLength >> 16);
    header[62] = static_cast<char>(dataLength >> 8);
    header[63] = static_cast<char>(dataLength);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(header.left(static_cast<int>(qMin<qint64>(size, 64))));
    return file.resize(size);
}

// A valid image of `pages` pages.
inline bool WriteValidImage(const QString& path, int pages) {
    return WriteImage(path, pages * 256LL, 5, static_cast<uint32_t>(pages * 256 - 64));
}

// An AMR file in the storage format phones write (ffmpeg here encodes no AMR): `speechFrames`
// frames of noise-like bits at the highest rate, AMR-NB or AMR-WB, with `middle` in the middle.
// Each frame is 20 ms.
inline QByteArray Amr(bool wide, int speechFrames, const QByteArray& middle = {}) {
    QByteArray amr(wide ? "#!AMR-WB\n" : "#!AMR\n");
    const char type = wide ? '\x44' : '\x3C';  // 23.85 or 12.2 kbit/s, quality bit set
    const int bytes = wide ? 60 : 31;
    uint32_t noise = 7;
    for (int f = 0; f < speechFrames; ++f) {
        if (f == speechFrames / 2) amr += middle;
        amr += type;
        for (int i = 0; i < bytes; ++i) amr += static_cast<char>((noise = noise * 1664525u + 1013904223u) >> 24);
    }
    return amr;
}

// `count` AMR frames of one type, each of `bytes` after its type byte: silence descriptors
// (AMR-NB type 8, 5 bytes; AMR-WB 9, 5), no data (15, none), or a reserved type no decoder takes.
inline QByteArray AmrFrames(int type, int bytes, int count = 1) {
    QByteArray frame(1, static_cast<char>(type << 3 | 4));
    frame += QByteArray(bytes, '\x55');
    return frame.repeated(count);
}

// Runs ffmpeg quietly, as the tests make their recordings in other formats; true on success.
inline bool Ffmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

}  // namespace fixtures
