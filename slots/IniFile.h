#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A GBK INI file (read as UTF-8 when it starts with the UTF-8 mark; always written as GBK)
// with the Windows profile-file rules: section and key names compared without regard to case,
// the first section and the first line of a name count, a missing key reads as the default, a
// write updates the key in place and keeps every other line byte for byte. Lines end in CR LF
// when written. A whole section is read or written in one pass over the file, so a large file
// costs its size once, not once per key.
class IniFile {
public:
    using Entries = QList<QPair<QString, QString>>;  // key, value

    // Reads `path`; a file that does not exist is empty. False when it exists but is no regular
    // file (a folder, a device, a pipe) or cannot be read; `why` then gets the file's own reason
    // where it gave one.
    bool Load(const QString& path, QString* why = nullptr);
    // The value of each key (the first line of its name), or the default for a missing one.
    QStringList ReadStrings(const QString& section, const QStringList& keys,
                            const QString& defaultValue = QString()) const;
    // Sets each key (names distinct) as one write of the profile-file service would, in order:
    // an existing key in place, a new one after the section's last non-blank line, a missing
    // section at the end.
    void WriteSection(const QString& section, const Entries& entries);
    // Replaces the file as a whole, so a failure leaves the old one as it was; `why` as for Load.
    bool Save(const QString& path, QString* why = nullptr) const;

private:
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    QByteArrayView Raw(int line) const {
        return QByteArrayView(content_).sliced(lines_[line].offset, lines_[line].length);
    }
    void SetContent(const QByteArray& content);
    QString Text(int line) const;
    QByteArray GbkLine(int line) const;  // the line as it is written back
    // Index of the first header line of the section, or -1; calls visit(line, text) for each
    // non-blank line after it up to the next section.
    template <typename Visit>
    int ForEachKeyLine(const QString& section, Visit visit) const;

    QByteArray content_;  // the file as read, or as last written
    QList<Span> lines_;   // each line of content_, without its end
    bool utf8_ = false;   // content_ is UTF-8 (its mark taken off), until written as GBK
};
