#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Code page 936, the encoding of image names and list files. Kept behind these two functions
// so another platform can swap the codec.

// Characters GBK cannot hold become "?"; `exact` (when given) tells whether there were none.
QByteArray ToGbk(const QString& text, bool* exact = nullptr);
QString FromGbk(QByteArrayView bytes);
