#include "Files.h"

#include <QFileInfo>

bool OpenRegularFile(QFile& file, QIODevice::OpenMode mode) {
    return QFileInfo(file.fileName()).isFile() && file.open(mode);
}

bool FlushAndCommit(QSaveFile& file) {
    return file.flush() && file.commit();
}
