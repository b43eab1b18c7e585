#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken promise: report and abort, which libFuzzer records as a crash with its input.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// One scratch folder for the whole run, under TMPDIR (scripts/fuzz points that at memory).
// The current folder stays: libFuzzer reads the corpus by relative paths.
inline const QString& Scratch() {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvel-fuzz-XXXXXX"));
    static const QString path = [] {
        if (!folder.isValid()) std::abort();
        return folder.path() + QStringLiteral("/");
    }();
    return path;
}

inline void WriteInput(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

inline void WriteInput(const QString& path, const uint8_t* data, size_t size) {
    WriteInput(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
}

}  // namespace fuzz
