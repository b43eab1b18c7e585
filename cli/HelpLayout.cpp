/*
 * Lays out help text in two columns, option names on the left and wrapped descriptions on the
 * right. HelpLayout measures the names first, which fixes the columns left for the descriptions.
 * WrapColumns then has Pieces cut each description into unbreakable pieces and packs these into
 * lines one after another. It counts in terminal columns, so a wide character takes two.
 */
#include "HelpLayout.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int kLineColumns = 79;  // as Qt's own help
constexpr int kMostNameColumns = 50;
const QString kIndent = QStringLiteral("  ");

bool Wide(QChar c) {
    // A character beyond U+FFFF comes as two surrogates; counted as narrow, they add up to the
    // same two columns.
    return c.unicode() >= 0x2E80 && !c.isSurrogate();
}

int Columns(const QString& text) {
    int columns = 0;
    for (const QChar c : text) columns += Wide(c) ? 2 : 1;
    return columns;
}

// Punctuation that never starts a line (full-width comma, full stop, colon, closing brackets
// and quotes...), and that never ends one (opening brackets and quotes).
bool Closing(QChar c) {
    return QStringView(u"\uFF0C\u3002\u3001\uFF1B\uFF1A\uFF01\uFF1F\uFF09\u300B\u300D\u300F\u201D\u2019").contains(c);
}
bool Opening(QChar c) {
    return QStringView(u"\uFF08\u300A\u300C\u300E\u201C\u2018").contains(c);
}

// The pieces a line may break between: ASCII words, and single Chinese characters with the
// punctuation that clings to them. `spaced` says whether a space came before the piece.
struct Piece {
    QString text;
    bool spaced = false;
};

std::vector<Piece> Pieces(const QString& text) {
    std::vector<Piece> pieces;
    bool space = false;
    bool glue = false;  // the next piece joins the last (after an opening mark)
    for (const QChar c : text) {
        if (c.isSpace()) {
            space = true;
            glue = false;
            continue;
        }
        const bool wide = Wide(c);
        // A character joins after an opening mark, as a closing mark, or when it and the last one
        // are both narrow; a space before it rules out all three. "ab 中。d" gives "ab", "中。"
        // (spaced) and "d".
        const bool joinsLast = !pieces.empty() && !space &&
                               (glue || Closing(c) || (!wide && !Wide(pieces.back().text.back())));
        if (joinsLast) pieces.back().text += c;
        else pieces.push_back({QString(c), space});
        space = false;
        glue = Opening(c);
    }
    return pieces;
}

}  // namespace

QStringList WrapColumns(const QString& text, int columns) {
    QStringList lines;
    QString line;
    int width = 0;
    for (const Piece& piece : Pieces(text)) {
        const int gap = piece.spaced && !line.isEmpty() ? 1 : 0;
        const int pieceWidth = Columns(piece.text);
        // With 10 columns, "alpha beta gamma" gives "alpha beta" (5 + 1 + 4 = 10 fits) and "gamma"
        // (10 + 1 + 5 does not). A piece wider than the line gets its own line, uncut.
        if (!line.isEmpty() && width + gap + pieceWidth > columns) {
            lines << line;
            line.clear();
            width = 0;
        }
        if (!line.isEmpty() && piece.spaced) {
            line += QLatin1Char(' ');
            ++width;
        }
        line += piece.text;
        width += pieceWidth;
    }
    // Empty text still gives one empty line; HelpLayout relies on it for lines.first().
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

QString HelpLayout(const QString& usage, const QString& description, const QString& optionsHeading,
                   const QList<QCommandLineOption>& options) {
    QStringList names;
    int nameColumns = 0;
    for (const QCommandLineOption& option : options) {
        QStringList dashed;
        for (const QString& name : option.names())
            dashed << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString joined = dashed.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty()) joined += QStringLiteral(" <") + option.valueName() + QLatin1Char('>');
        names << joined;
        nameColumns = std::max(nameColumns, static_cast<int>(joined.size()) + 1);
    }
    nameColumns = std::min(kMostNameColumns, nameColumns);
    QString text = usage + QLatin1Char('\n');
    if (!description.isEmpty()) text += description + QLatin1Char('\n');
    text += QLatin1Char('\n') + optionsHeading + QLatin1Char('\n');
    // Indent, name column and one space. With --port <port> as the longest name that is 2 + (13 +
    // 1) + 1 = 17, which leaves 62 columns for the description.
    const QString hanging(kIndent.size() + nameColumns + 1, QLatin1Char(' '));
    for (int i = 0; i < options.size(); ++i) {
        const QStringList lines =
            WrapColumns(options[i].description(), kLineColumns - static_cast<int>(hanging.size()));
        text += kIndent + names[i].leftJustified(nameColumns) + QLatin1Char(' ') + lines.first() + QLatin1Char('\n');
        for (int line = 1; line < lines.size(); ++line) text += hanging + lines[line] + QLatin1Char('\n');
    }
    return text;
}
