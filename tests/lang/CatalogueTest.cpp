// The catalogues are complete and current: no Chinese entry unfinished, nothing lupdate would
// add or drop, and no Chinese text left in the sources outside them.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Each catalogue is paired with each language below, which makes ten .ts files.
const QStringList kCatalogues{"core", "station", "convert", "cli", "app"};
const QStringList kLanguages{"zh_CN", "en"};

// A file that cannot be opened reads as empty text. OpenEntries finds nothing in that, so a
// missing catalogue is caught by the copy step of the test and not by the search for open entries.
QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Entries a translator still has to see to: unfinished, or left over from texts that are gone.
QStringList OpenEntries(const QString& ts) {
    QStringList open;
    // An entry spans several lines, so the dot has to match line breaks too. The lazy .*? stops at
    // the first closing tag; a greedy one would run to the last and merge all entries into one.
    static const QRegularExpression message(QStringLiteral("<message[^>]*>(.*?)</message>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    for (auto it = message.globalMatch(ts); it.hasNext();) {
        const QString entry = it.next().captured(1);
        // The mark is an attribute of an element inside the message, so looking for its text in
        // the captured body is enough.
        if (entry.contains(QLatin1String("type=\"unfinished\"")) || entry.contains(QLatin1String("type=\"vanished\"")) ||
            entry.contains(QLatin1String("type=\"obsolete\"")))
            open << entry.simplified();
    }
    // Each entry has had its line breaks and runs of spaces collapsed, so a failure lists one
    // entry per line.
    return open;
}

QString Catalogue(const QString& catalogue, const QString& language) {
    // ORVEL_SOURCE_DIR must be a string literal set by the build, as it is joined to the path when
    // compiling. "core" and "en" give i18n/core_en.ts below it.
    return QStringLiteral(ORVEL_SOURCE_DIR "/i18n/%1_%2.ts").arg(catalogue, language);
}

TEST(CatalogueTest, EveryEntryIsFinishedAndCurrent) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const QString& catalogue : kCatalogues)
        for (const QString& language : kLanguages) {
            SCOPED_TRACE((catalogue + "_" + language).toStdString());
            const QString path = Catalogue(catalogue, language);
            // This looks at the catalogue as it stands in the source tree. The same search runs
            // again below on the copy lupdate has brought up to date.
            EXPECT_TRUE(OpenEntries(Read(path)).isEmpty()) << OpenEntries(Read(path)).join('\n').toStdString();
            // What lupdate makes of the sources now, in a copy.
            const QString name = QStringLiteral("orvel_catalogue_%1_%2_project").arg(catalogue, language);
            const QString json = scratch.filePath(name + ".json");
            const QString copy = scratch.filePath(catalogue + "_" + language + ".ts");
            // lupdate rewrites the file it is given, so it works on a copy and the test leaves the
            // source tree unchanged.
            ASSERT_TRUE(QFile::copy(path, copy));
            // QFile::copy takes over the permissions too, so a copy from a read-only source tree
            // could not be updated without this.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
            // The script turns the project's .cmake description into the JSON file that lupdate
            // reads, so it has to run first. CMake wants the -D definitions ahead of -P.
            ASSERT_EQ(QProcess::execute(QStringLiteral(ORVEL_CMAKE),
                                        {"-DIN_FILE=" ORVEL_LUPDATE_PROJECTS "/" + name + ".cmake",
                                         "-DOUT_FILE=" + json, "-P", QStringLiteral(ORVEL_LUPDATE_GENERATOR)}),
                      0);
            // The alias makes lupdate collect texts wrapped in TextOf as it does those in
            // QT_TRANSLATE_NOOP. Without it they would look as if they had gone from the sources.
            QStringList arguments{"-silent", "-project", json, "-ts", copy, "-tr-function-alias",
                                  "QT_TRANSLATE_NOOP+=TextOf", "-locations", "none", "-no-ui-lines"};
            // The texts in the code are already English, so the English catalogue holds just the
            // entries that need plural forms.
            if (language == "en") arguments << "-pluralonly";
            QProcess lupdate;
            lupdate.start(QStringLiteral(ORVEL_LUPDATE), arguments);
            // This is false when lupdate could not be started as well as when it runs longer than
            // a minute.
            ASSERT_TRUE(lupdate.waitForFinished(60000));
            ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
            // lupdate adds a new text as unfinished and marks one that is gone as vanished or
            // obsolete, so the same search finds drift in both directions.
            EXPECT_TRUE(OpenEntries(Read(copy)).isEmpty())
                << "run: cmake --build build --target update_translations, then translate:\n"
                << OpenEntries(Read(copy)).join('\n').toStdString();
        }
}

// A string literal's text: what follows the quote up to the closing one.
struct Literal {
    // The line on which the literal opens, counted from 1.
    int line;
    // Escapes stay as written: a backslash and the character after it are both kept.
    QString text;
};

// The string literals of C++ source, comments skipped.
std::vector<Literal> Literals(const QString& source) {
    std::vector<Literal> literals;
    int line = 1;
    // Each branch leaves i on the last character it has used up, and the loop's own step then
    // moves past it.
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('\n')) ++line;
        if (c == QLatin1Char('/') && i + 1 < source.size() && source[i + 1] == QLatin1Char('/')) {
            while (i < source.size() && source[i] != QLatin1Char('\n')) ++i;
            // Step back from the line break, so that the next round lands on it and counts the
            // line.
            --i;
        } else if (c == QLatin1Char('/') && i + 1 < source.size() && source[i + 1] == QLatin1Char('*')) {
            // Starting two characters on keeps the star of the opening from also serving as the
            // start of the closing. Line breaks are counted here because the outer loop does not
            // see the ones skipped.
            for (i += 2; i + 1 < source.size() && !(source[i] == QLatin1Char('*') && source[i + 1] == QLatin1Char('/')); ++i)
                if (source[i] == QLatin1Char('\n')) ++line;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // Character literals are skipped so that a quote in one, as in '"', does not open a
            // string. A backslash takes the next character with it, so '\'' does not end early.
            for (++i; i < source.size() && source[i] != QLatin1Char('\''); ++i)
                if (source[i] == QLatin1Char('\\')) ++i;
        } else if (c == QLatin1Char('"')) {
            Literal literal{line, {}};
            for (++i; i < source.size() && source[i] != QLatin1Char('"'); ++i) {
                // The backslash is copied here and the character after it below, so an escaped
                // quote does not end the literal.
                if (source[i] == QLatin1Char('\\')) literal.text += source[i++];
                literal.text += source[i];
            }
            literals.push_back(literal);
        }
    }
    return literals;
}


// Every text a user reads is in the catalogues: no Chinese is made in code, and every kind is
// lower-case ASCII words joined by '-'.
TEST(CatalogueTest, SourcesHoldNoChineseTextAndWellFormedKinds) {
    // The raw string needs its own delimiter because the pattern contains )" itself. The \b keeps
    // out longer names that merely end in Kind.
    static const QRegularExpression kindCall(QStringLiteral(R"re(\bKind\("([^"]*)"\))re"));
    // "bad-image" passes. "Bad", "-bad" and "bad--image" do not, since each hyphen needs a word on
    // both sides.
    static const QRegularExpression kindName(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    QStringList chinese;
    QStringList badKinds;
    for (const char* folder : {"ui", "base", "lang", "link", "image", "slots", "convert", "sound", "transfer", "device",
                               "station", "sim", "app", "cli"}) {
        QDirIterator files(QStringLiteral(ORVEL_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString source = Read(path);
            // Only string literals are searched, so a comment may hold Chinese text.
            for (const Literal& literal : Literals(source))
                if (HasCjk(literal.text)) chinese << QStringLiteral("%1:%2: %3").arg(path).arg(literal.line).arg(literal.text);
            for (auto it = kindCall.globalMatch(source); it.hasNext();) {
                const QString kind = it.next().captured(1);
                if (!kindName.match(kind).hasMatch()) badKinds << path + ": " + kind;
            }
        }
    }
    // Findings are collected over all folders before they are judged, so one run names every
    // offender with its file.
    EXPECT_TRUE(chinese.isEmpty()) << "texts belong in i18n/*_zh_CN.ts, with an English source in the code:\n"
                                   << chinese.join('\n').toStdString();
    EXPECT_TRUE(badKinds.isEmpty()) << badKinds.join('\n').toStdString();
}

}  // namespace
