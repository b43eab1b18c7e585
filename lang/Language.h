#pragma once

#include <QString>
#include <QStringList>

#include "Text.h"

class QCoreApplication;

// The languages the program speaks: Chinese (the default, the module's own texts) and English.
enum class Language { kChinese, kEnglish };

// The first of the user's languages that the program has (LANGUAGE, LC_ALL, LC_MESSAGES, LANG,
// as Qt reads them): the C and POSIX locales and every Chinese one get Chinese, English gets
// English, and a list with neither gets English.
Language UserLanguage();
Language LanguageOf(const QStringList& uiLanguages);

// Loads the program's catalogues for `language` (built into the program: no installation can
// lose them). Called once in main(), before any text is said and before threads start.
void UseLanguage(Language language);
Language CurrentLanguage();
// Also hands the catalogues, and Qt's own for its dialogs and buttons, to `app`, for tr().
void InstallTranslators(QCoreApplication& app);

// `text` in the language in use.
QString Say(const Text& text);
// Each of `texts`, in order.
QStringList Say(const TextList& texts);
// The same in `language`, whatever is in use (tests, and a log kept in one language).
QString SayIn(Language language, const Text& text);
// Every catalogue of the program, as resource paths (for the tests that check them).
QStringList CataloguePaths(Language language);
