#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
const char kGbk[] = "GBK";
}

QByteArray ToGbk(const QString& text, bool* exact) {
    QStringEncoder encoder(kGbk);
    QByteArray bytes = encoder.encode(text);
    if (exact) *exact = !encoder.hasError();
    return bytes;
}

QString FromGbk(const QByteArray& bytes) {
    QStringDecoder decoder(kGbk);
    return decoder.decode(bytes);
}
