/*
 * Thin helpers over Qt's file classes that reduce each step to yes or no; the reason for a failure
 * is fetched separately from the device.
 */
#include "Files.h"

#include <QFileInfo>

bool OpenRegularFile(QFile& file, QIODevice::OpenMode mode) {
    return QFileInfo(file.fileName()).isFile() && file.open(mode);
}

bool FlushAndCommit(QSaveFile& file) {
    return file.flush() && file.commit();
}

QString FileReason(const QFileDevice& file) {
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

bool WriteAll(QFileDevice& file, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = file.write(data, size);
        // Zero ends the loop too, since no progress could repeat forever.
        if (written <= 0) return false;
        data += written;
        size -= written;
    }
    return true;
}
