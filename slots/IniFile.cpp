/*
 * Reads and changes key=value text one section at a time. Load fills one byte buffer, SetContent
 * cuts it into line spans, and a line is decoded when a walk reaches it. ReadStrings and
 * WriteSection both find their section through ForEachKeyLine. WriteSection changes the buffer in
 * memory, so nothing reaches the disk until Save. Text and GbkLine both choose their decoding by
 * utf8_, so that flag has to agree with the buffer at every step.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "Files.h"
#include "Gbk.h"

namespace {

const QByteArray kLineEnd("\r\n");
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Whether the line is a section header "[name]", and its name.
bool IsSection(const QString& line, QString* name = nullptr) {
    const auto first = std::find_if(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); });
    if (first == line.end() || *first != QLatin1Char('[')) return false;
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return false;
    const int close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (close < 0) return false;
    // The last ] closes the name: "[a]b]" gives "a]b". Text after it is ignored: "[main] x" has
    // close 5 and gives the 4 characters "main".
    if (name) *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

QStringView KeyName(const QString& line) {
    // The result is a view into line, so line must outlive it. Without an = the whole line is the
    // name.
    const int equals = line.indexOf(QLatin1Char('='));
    return QStringView(line).left(equals < 0 ? line.size() : equals).trimmed();
}

QString KeyValue(const QString& line) {
    const int equals = line.indexOf(QLatin1Char('='));
    // ReadStrings still counts such a line as found, so its key reads as empty and not as the
    // default.
    if (equals < 0) return QString();
    QString value = line.mid(equals + 1).trimmed();
    // Windows drops one pair of matching quotes around a value.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

QString KeyId(QStringView name) {
    return name.toString().toCaseFolded();
}

bool IsBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

bool Failed(const QFileDevice& file, QString* why) {
    if (why) *why = FileReason(file);
    return false;
}

}  // namespace

bool IniFile::Load(const QString& path, QString* why) {
    // Emptied first, so after a missing file or a failed read no lines of an earlier file remain.
    SetContent(QByteArray());
    if (!QFileInfo::exists(path)) return true;
    QFile file(path);
    QByteArray content;
    if (OpenRegularFile(file, QIODevice::ReadOnly)) content = file.readAll();
    // readAll returns whatever it got, so a read that broke off shows only in error().
    if (!file.isOpen() || file.error() != QFileDevice::NoError) return Failed(file, why);
    // Editors that save UTF-8 mark it; without the mark the file is GBK.
    utf8_ = content.startsWith(kUtf8Mark);
    // The array has 4 bytes with its closing zero, so 3 are removed. Left in, the mark would stand
    // before a [ on the first line and hide that section.
    if (utf8_) content.remove(0, sizeof kUtf8Mark - 1);
    SetContent(content);
    return true;
}

QString IniFile::Text(int line) const {
    return utf8_ ? QString::fromUtf8(Raw(line)) : FromGbk(Raw(line));
}

QByteArray IniFile::GbkLine(int line) const {
    // Bytes already in GBK go back without being decoded, so even a sequence that GBK cannot read
    // comes through unchanged.
    return utf8_ ? ToGbk(QString::fromUtf8(Raw(line))) : Raw(line).toByteArray();
}

void IniFile::SetContent(const QByteArray& content) {
    content_ = content;
    lines_.clear();
    qsizetype start = 0;
    while (start < content_.size()) {
        qsizetype end = content_.indexOf('\n', start);
        const qsizetype next = end < 0 ? content_.size() : end + 1;
        if (end < 0) end = content_.size();
        // For "a\r\nb" the spans are {0,1} and {3,1}. In an empty line end equals start, and the
        // test keeps the byte before it from being read.
        const qsizetype length = end - start - (end > start && content_[end - 1] == '\r' ? 1 : 0);
        lines_.append({start, length});
        start = next;
    }
}

template <typename Visit>
int IniFile::ForEachKeyLine(const QString& section, Visit visit) const {
    int header = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString text = Text(i);
        if (header >= 0) {
            if (IsSection(text)) break;
            // A comment line is neither blank nor a header, so it is visited too and new keys go
            // below it.
            if (!IsBlank(text)) visit(i, text);
            continue;
        }
        QString name;
        if (IsSection(text, &name) && name.compare(section, Qt::CaseInsensitive) == 0) header = i;
    }
    return header;
}

QStringList IniFile::ReadStrings(const QString& section, const QStringList& keys,
                                 const QString& defaultValue) const {
    QHash<QString, int> wanted;  // key id -> index in keys
    for (int k = keys.size() - 1; k >= 0; --k) wanted.insert(KeyId(keys[k]), k);
    QStringList values(keys.size(), defaultValue);
    QList<bool> found(keys.size(), false);
    ForEachKeyLine(section, [&](int, const QString& text) {
        const auto it = wanted.constFind(KeyId(KeyName(text)));
        if (it == wanted.cend() || found[*it]) return;
        found[*it] = true;
        values[*it] = KeyValue(text);
    });
    return values;
}

void IniFile::WriteSection(const QString& section, const Entries& entries) {
    // Which line each key updates (the first of its name), and where new keys go.
    QHash<QString, int> wanted;  // key id -> entry
    for (int e = 0; e < entries.size(); ++e) wanted.insert(KeyId(entries[e].first), e);
    struct Update {
        int entry;
        QString keyName;  // the key keeps its own spelling; only the value changes
    };
    QHash<int, Update> updates;  // line -> update
    QList<bool> present(entries.size(), false);
    int lastKeyLine = -1;
    const int header = ForEachKeyLine(section, [&](int line, const QString& text) {
        lastKeyLine = line;
        const QStringView name = KeyName(text);
        const auto it = wanted.constFind(KeyId(name));
        if (it == wanted.cend() || present[*it]) return;
        present[*it] = true;
        updates.insert(line, {*it, name.toString()});
    });

    QByteArray content;
    content.reserve(content_.size() + entries.size() * 32);
    auto add = [&](const QString& text) { content.append(ToGbk(text)).append(kLineEnd); };
    auto addNewKeys = [&] {
        for (int e = 0; e < entries.size(); ++e)
            if (!present[e]) add(entries[e].first + QLatin1Char('=') + entries[e].second);
    };
    const int insertAfter = lastKeyLine >= 0 ? lastKeyLine : header;
    for (int i = 0; i < lines_.size(); ++i) {
        const auto update = updates.constFind(i);
        if (update == updates.cend())
            content.append(GbkLine(i)).append(kLineEnd);
        else
            add(update->keyName + QLatin1Char('=') + entries[update->entry].second);
        if (i == insertAfter) addNewKeys();
    }
    if (header < 0) {
        // With no header insertAfter is -1, so the loop added nothing and every entry is still
        // new.
        add(QLatin1Char('[') + section + QLatin1Char(']'));
        addNewKeys();
    }
    // Cleared only here, because GbkLine in the loop above still had to decode the old bytes.
    utf8_ = false;
    SetContent(content);
}

bool IniFile::Save(const QString& path, QString* why) const {
    // One write: unbuffered, so a full disk gives its reason there rather than at the commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return Failed(file, why);
    QByteArray content;
    content.reserve(content_.size() + lines_.size());
    for (int i = 0; i < lines_.size(); ++i) content.append(GbkLine(i)).append(kLineEnd);
    if (WriteAll(file, content) && FlushAndCommit(file)) return true;
    return Failed(file, why);
}
