#pragma once

#include <QString>

// The start-up folder with exactly one trailing separator, so names can be appended to it.
QString AppDirFrom(const QString& currentFolder);

// Creates AppDir + "bin" and AppDir + "wave" where missing; a failure shows up later,
// when a command needs the folder.
void CreateAppFolders(const QString& appDir);
