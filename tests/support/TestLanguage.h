#pragma once

#include <QtGlobal>

#include "Language.h"

// Tests speak the programs' default language, Chinese, whatever the machine's locale, and so do
// the programs they start; a test of another language asks for it (LANGUAGE=en).
inline void UseTestLanguage() {
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    UseLanguage(Language::kChinese);
}
