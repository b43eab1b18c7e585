/*
 * Derives an image's file name from a recording's path, dropping the folder and the last
 * extension.
 */
#include "ImageName.h"

#include <QFileInfo>

QString ImageNameFor(const QString& recordingPath) {
    const QString fileName = QFileInfo(recordingPath).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.b.wav" gives "a.b.bin", while ".wav" (dot at 0) gives ".wav.bin".
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return base + QStringLiteral(".bin");
}
