#pragma once

#include <QFile>
#include <QSaveFile>

// Opens `file` only when it is a regular file: a folder is no data, a device may never end
// and opening a pipe would wait for a writer.
bool OpenRegularFile(QFile& file, QIODevice::OpenMode mode);

// Commits a file written through QSaveFile. Qt 6.4's commit() misses a write that fails when
// it flushes its buffer at close (a full disk passes as success with a cut file), so the flush
// is judged first.
bool FlushAndCommit(QSaveFile& file);

// Writes all of `data`, trying a short write again for the rest: a full disk gives its reason
// only on the call after it.
bool WriteAll(QFileDevice& file, const char* data, qint64 size);
inline bool WriteAll(QFileDevice& file, const QByteArray& data) {
    return WriteAll(file, data.constData(), data.size());
}

// The file's own reason for its last failure; none where no call of its failed (a name that
// OpenRegularFile refused before asking).
QString FileReason(const QFileDevice& file);
