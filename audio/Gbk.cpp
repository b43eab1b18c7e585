#include "Gbk.h"

#include <QStringEncoder>
#include <algorithm>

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
    return GbkDecoder().Decode(bytes);
}

GbkDecoder::GbkDecoder() : decoder_(kGbk) {}

QString GbkDecoder::Decode(QByteArrayView bytes) {
    // GBK keeps ASCII as it is; most lines of a list file are nothing else.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    // Each text on its own: a lead byte cut off at the end of one must not eat the next.
    decoder_.resetState();
    return decoder_.decode(bytes);
}
