#include "Placeholder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

QString PlaceholderMarkPath(const QString& imagePath) {
    return imagePath + QStringLiteral(".placeholder");
}

bool IsPlaceholder(const QString& imagePath) {
    return QFileInfo(PlaceholderMarkPath(imagePath)).isFile();
}

bool MarkPlaceholder(const QString& imagePath, const QString& text, const QString& voice) {
    // What was spoken, for whoever records it; the mark's presence is what counts.
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("text"), text},
                                                      {QStringLiteral("voice"), voice}})
                                .toJson(QJsonDocument::Compact);
    QSaveFile mark(PlaceholderMarkPath(imagePath));
    // The one added byte is the line feed. A short write returns before commit, so no partial mark
    // appears.
    return mark.open(QIODevice::WriteOnly) && mark.write(json + '\n') == json.size() + 1 && mark.commit();
}

bool ClearPlaceholder(const QString& imagePath) {
    const QString mark = PlaceholderMarkPath(imagePath);
    // Having no mark already counts as success, so clearing twice does no harm.
    return !QFileInfo::exists(mark) || QFile::remove(mark);
}
