#include "Plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

QString PluginFolder() {
    const QByteArray folder = qgetenv("ORVEL_PLUGIN_DIR");
    if (!folder.isEmpty()) return QFile::decodeName(folder);
    // A program without a QCoreApplication (a test, a tool) is found by its own file.
    const QString program = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return program + QStringLiteral("/../" ORVEL_PLUGIN_SUBDIR);
}

}  // namespace

QFunctionPointer ResolvePlugin(const QString& name, const char* entry, QString& error) {
    // Never unloaded: what the plug-in handed out stays valid.
    QLibrary library(QDir(PluginFolder()).absoluteFilePath(name));
    const QFunctionPointer function = library.resolve(entry);
    if (!function) error = library.errorString();
    return function;
}
