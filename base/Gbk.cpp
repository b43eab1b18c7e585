#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

namespace {

const char kGbk[] = "GBK";

bool IsAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

}  // namespace

// One codec per thread, set up once: setting it up costs far more than converting a line, and
// a list file converts one line per slot or more. Each text is converted on its own, so a lead
// byte cut off at the end of one cannot eat the start of the next.

QByteArray ToGbk(const QString& text, bool* exact) {
    thread_local std::optional<QStringEncoder> encoder;
    // Qt's ICU codecs keep an error through resetState(), so one that met an error is replaced.
    if (!encoder || encoder->hasError()) encoder.emplace(kGbk);
    encoder->resetState();
    QByteArray bytes = encoder->encode(text);
    if (exact) *exact = !encoder->hasError();
    return bytes;
}

QString FromGbk(QByteArrayView bytes) {
    // GBK keeps ASCII as it is; most lines of a list file are nothing else.
    if (IsAscii(bytes)) return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder(kGbk);
    decoder.resetState();
    return decoder.decode(bytes);
}
