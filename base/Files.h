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
