/*
 * Holds an INI file as a list of lines, each with its raw bytes and its decoded text. Lookups scan
 * the text for a section header and then for a key below it, while saving uses the raw bytes
 * alone, so a write sets both. Lines not written to keep their bytes, apart from the line end.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "Gbk.h"

namespace {

const QByteArray kLineEnd("\r\n");

// Whether the line is a section header "[name]", and its name.
bool IsSection(const QString& line, QString* name = nullptr) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return false;
    // The last bracket ends the name: "[a]b]" gives "a]b", and text after it is ignored.
    const int close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (close < 0) return false;
    if (name) *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

QString KeyName(const QString& line) {
    const int equals = line.indexOf(QLatin1Char('='));
    return (equals < 0 ? line : line.left(equals)).trimmed();
}

QString KeyValue(const QString& line) {
    const int equals = line.indexOf(QLatin1Char('='));
    // A line without "=" still counts as a key, so reading it gives an empty value, not the
    // default.
    if (equals < 0) return QString();
    QString value = line.mid(equals + 1).trimmed();
    // Windows drops one pair of matching quotes around a value.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool IniFile::Load(const QString& path) {
    lines_.clear();
    QFile file(path);
    // A missing file loads as an empty list; only a failed open or read returns false.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (content.isEmpty()) return true;
    QList<QByteArray> raws = content.split('\n');
    // "a\r\n\r\n" splits into "a\r", "\r" and "": only the last piece goes, so blank lines
    // survive.
    if (raws.back().isEmpty()) raws.removeLast();  // the last line's end
    for (QByteArray& raw : raws) {
        if (raw.endsWith('\r')) raw.chop(1);
        lines_.append({raw, FromGbk(raw)});
    }
    return true;
}

int IniFile::FindSection(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        QString name;
        if (IsSection(lines_[i].text, &name) && SameName(name, section)) return i;
    }
    return -1;
}

int IniFile::FindKey(int header, const QString& key) const {
    for (int i = header + 1; i < lines_.size(); ++i) {
        const QString& text = lines_[i].text;
        if (IsSection(text)) break;
        // The first of duplicate keys wins; the search stops at the next header, even one of the
        // same name.
        if (!text.trimmed().isEmpty() && SameName(KeyName(text), key)) return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const int header = FindSection(section);
    if (header < 0) return defaultValue;
    const int line = FindKey(header, key);
    return line < 0 ? defaultValue : KeyValue(lines_[line].text);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    int header = FindSection(section);
    if (header < 0) {
        const QString text = QLatin1Char('[') + section + QLatin1Char(']');
        lines_.append({ToGbk(text), text});
        header = lines_.size() - 1;
    }
    const int existing = FindKey(header, key);
    if (existing >= 0) {
        // The key keeps its spelling but loses surrounding spaces: " Port = 3" set to 5 becomes
        // "Port=5".
        const QString text = KeyName(lines_[existing].text) + QLatin1Char('=') + value;
        lines_[existing] = {ToGbk(text), text};
        return;
    }
    // A new key goes after the section's last non-blank line.
    int at = header + 1;
    // With the header at 4, keys at 5 and 6 and a blank at 7, the new key goes in at 7, before the
    // blank.
    for (int i = header + 1; i < lines_.size() && !IsSection(lines_[i].text); ++i)
        if (!lines_[i].text.trimmed().isEmpty()) at = i + 1;
    const QString text = key + QLatin1Char('=') + value;
    lines_.insert(at, {ToGbk(text), text});
}

bool IniFile::Save(const QString& path) const {
    // QSaveFile replaces the old file only on commit, so a failed write leaves it intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray content;
    for (const Line& line : lines_) content += line.raw + kLineEnd;
    return file.write(content) == content.size() && file.commit();
}
