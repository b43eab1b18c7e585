/*
 * Maps a listed port name to the device to open.
 */
#include "PortName.h"

#include <QFileInfo>

QString SerialDevicePath(const QString& appDir, const QString& portName) {
#ifdef Q_OS_WIN
    Q_UNUSED(appDir);
    return portName;
#else
    // appDir must end with a slash, as none is added.
    const QString linked = appDir + QStringLiteral("ports/") + portName;
    // exists() follows links, so isSymLink() also accepts one whose target is absent.
    if (QFileInfo::exists(linked) || QFileInfo(linked).isSymLink()) return linked;
    if (portName.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int number = portName.mid(3).toInt(&ok);
        if (ok && number >= 1) return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    return portName;
#endif
}
