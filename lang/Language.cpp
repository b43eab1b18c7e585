/*
 * Chooses the program's language and turns Text values into strings in it. Translator catalogues
 * for both languages are loaded together on first use and kept until the program ends, so a text
 * can be said in either language whatever the current one is. Saying a text first says its
 * arguments, recursively, then looks up the pattern and fills the arguments in. The language has
 * to be chosen before the translators are installed, because installing reads the current choice.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The catalogues, one per part of the program, so that each part's translator works in its own.
constexpr std::array<const char*, 5> kCatalogues{"core", "station", "convert", "cli", "app"};

// Part of the catalogue's resource name, as in ":/i18n/core_zh_CN.qm".
const char* Suffix(Language language) {
    return language == Language::kChinese ? "zh_CN" : "en";
}

// Both languages' catalogues, loaded once from the program's resources.
class Catalogues {
public:
    static const Catalogues& Get() {
        // C++ runs this initialisation once even when several threads arrive together; afterwards
        // the catalogues are only read.
        static const Catalogues catalogues;
        return catalogues;
    }
    const std::vector<std::unique_ptr<QTranslator>>& Of(Language language) const {
        return language == Language::kChinese ? chinese_ : english_;
    }

private:
    Catalogues() {
        Load(Language::kChinese, chinese_);
        Load(Language::kEnglish, english_);
    }
    static void Load(Language language, std::vector<std::unique_ptr<QTranslator>>& into) {
        for (const QString& path : CataloguePaths(language)) {
            auto translator = std::make_unique<QTranslator>();
            // A catalogue that does not load is left out, and its texts fall back to the other
            // catalogues or their source wording.
            if (translator->load(path)) into.push_back(std::move(translator));
        }
    }
    std::vector<std::unique_ptr<QTranslator>> chinese_;
    std::vector<std::unique_ptr<QTranslator>> english_;
};

// Atomic, so threads may read the language without a lock.
std::atomic<Language> current{Language::kChinese};

// Asks the catalogues in list order and takes the first translation that is not empty, else the
// source text itself. The count goes along so that Qt can pick the plural form.
QString Translate(Language language, const Text& text) {
    for (const auto& translator : Catalogues::Get().Of(language)) {
        const QString found = translator->translate(text.Context(), text.Source(), nullptr, text.CountArg());
        if (!found.isEmpty()) return found;
    }
    return QString::fromUtf8(text.Source());
}

// %1 … %99 replaced by the arguments in one pass (an argument's own % signs stay as they are),
// %n by the count.
QString Fill(const QString& pattern, const std::vector<QString>& args, int count) {
    // Inserted arguments are not scanned again: "%1 %2" with "5%2" and "x" becomes "5%2 x".
    QString out;
    out.reserve(pattern.size() + 32);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const QChar next = pattern[i + 1];
        if (next == QLatin1Char('n') && count >= 0) {
            out += QString::number(count);
            ++i;
            continue;
        }
        if (next.isDigit() && next != QLatin1Char('0')) {
            qsizetype end = i + 1;
            int number = 0;
            // Reads two digits at most, so "%123" is argument 12 followed by a "3".
            while (end < pattern.size() && pattern[end].isDigit() && end < i + 3)
                number = number * 10 + pattern[end++].digitValue();
            // A number without an argument falls through: the "%" is copied here and its digits
            // follow as plain characters.
            if (number >= 1 && number <= static_cast<int>(args.size())) {
                out += args[number - 1];
                // Stops on the last digit, since the loop's ++i moves past it.
                i = end - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

Language LanguageOf(const QStringList& uiLanguages) {
    // The user's order decides: "de", "en-US", "zh-CN" gives English, as German is skipped and
    // English comes before Chinese.
    for (const QString& name : uiLanguages) {
        if (name == QLatin1String("C") || name == QLatin1String("POSIX") || name.startsWith(QLatin1String("zh")))
            return Language::kChinese;
        if (name.startsWith(QLatin1String("en"))) return Language::kEnglish;
    }
    return Language::kEnglish;
}

Language UserLanguage() {
    return LanguageOf(QLocale::system().uiLanguages());
}

void UseLanguage(Language language) {
    current.store(language);
    // Loads the catalogues now rather than when the first text is said.
    Catalogues::Get();
}

Language CurrentLanguage() {
    return current.load();
}

void InstallTranslators(QCoreApplication& app) {
    (void)app;
    const Language language = CurrentLanguage();
    for (const auto& translator : Catalogues::Get().Of(language))
        QCoreApplication::installTranslator(translator.get());
    if (language == Language::kChinese) {
        // Qt's own texts (OK and Cancel, the file dialogs, their dates and file types) too.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // Static because installTranslator keeps the pointer without owning the translator, which
        // must outlive this call.
        static QTranslator qt;
        if (qt.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt);
    }
}

QString SayIn(Language language, const Text& text) {
    if (text.IsVerbatim()) return text.Verbatim();
    std::vector<QString> args;
    args.reserve(text.Args().size());
    // Arguments are texts themselves and are said in the same language, not the current one.
    for (const Text& arg : text.Args()) args.push_back(SayIn(language, arg));
    if (text.IsJoined()) return QStringList(args.begin(), args.end()).join(QString());
    if (text.IsLines()) {
        QStringList lines;
        // Empty lines are dropped: "a", "" and "b" give two lines.
        for (const QString& line : args)
            if (!line.isEmpty()) lines << line;
        return lines.join(QLatin1Char('\n'));
    }
    return Fill(Translate(language, text), args, text.CountArg());
}

QString Say(const Text& text) {
    return SayIn(CurrentLanguage(), text);
}

QStringList Say(const TextList& texts) {
    QStringList said;
    for (const Text& text : texts) said << Say(text);
    return said;
}

QStringList CataloguePaths(Language language) {
    QStringList paths;
    for (const char* catalogue : kCatalogues)
        paths << QStringLiteral(":/i18n/%1_%2.qm").arg(QLatin1String(catalogue), QLatin1String(Suffix(language)));
    return paths;
}
