#pragma once

#include <QString>
#include <ostream>

#include "Language.h"
#include "Text.h"

// Tests read what a user reads: a Text compares with the sentence it is said as (in Chinese,
// the tests' language unless one says otherwise), and prints as that sentence.
inline bool operator==(const Text& text, const QString& said) {
    return Say(text) == said;
}
inline bool operator==(const QString& said, const Text& text) {
    return Say(text) == said;
}
inline bool operator!=(const Text& text, const QString& said) {
    return !(text == said);
}
// Whether `text` holds a Chinese (CJK) character or CJK punctuation: what an English screen
// must not show but in file names.
inline bool HasCjk(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

inline void PrintTo(const Text& text, std::ostream* out) {
    *out << Say(text).toStdString();
}
