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
inline void PrintTo(const Text& text, std::ostream* out) {
    *out << Say(text).toStdString();
}
