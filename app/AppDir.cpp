#include "AppDir.h"

#include <QDir>

QString AppDirFrom(const QString& currentFolder) {
    if (currentFolder.endsWith(QLatin1Char('/')) || currentFolder.endsWith(QLatin1Char('\\')))
        return currentFolder;  // a root such as "/" or "C:\" already ends in one
    return currentFolder + QLatin1Char('/');
}

void CreateAppFolders(const QString& appDir) {
    for (const char* name : {"bin", "wave"}) {
        QDir dir(appDir + QLatin1String(name));
        if (!dir.exists()) QDir().mkdir(dir.path());
    }
}
