#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// Code page 936, the encoding of image names and list files. Kept behind these functions so
// another platform can swap the codec.

// Characters GBK cannot hold become "?"; `exact` (when given) tells whether there were none.
QByteArray ToGbk(const QString& text, bool* exact = nullptr);
QString FromGbk(const QByteArray& bytes);

// Decodes many short texts (the lines of a file) with one codec: setting the codec up costs
// far more than decoding a line.
class GbkDecoder {
public:
    GbkDecoder();
    QString Decode(QByteArrayView bytes);

private:
    QStringDecoder decoder_;
};
