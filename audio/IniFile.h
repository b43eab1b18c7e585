#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A GBK INI file with the Windows profile-file rules: section and key names compared without
// regard to case, a missing key reads as the default, a write updates the key in place and
// keeps every other line byte for byte. Lines end in CR LF when written.
class IniFile {
public:
    // Reads `path`; a file that does not exist is empty. False when it exists but cannot be read.
    bool Load(const QString& path);
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Replaces the file as a whole, so a failure leaves the old one as it was.
    bool Save(const QString& path) const;

private:
    struct Line {
        QByteArray raw;  // as read, without its line end
        QString text;    // decoded, for matching only
    };
    // Index of the section's header line, or -1.
    int FindSection(const QString& section) const;
    // Index of the key's line inside the section starting at `header`, or -1.
    int FindKey(int header, const QString& key) const;

    QList<Line> lines_;
};
