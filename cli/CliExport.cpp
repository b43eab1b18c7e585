// export: what firmware needs to know of a set: which number plays what, how big, which bytes.
#include "CliExport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <cmath>

#include "AudioImage.h"
#include "CliUi.h"
#include "Files.h"
#include "ListSnapshot.h"
#include "Placeholder.h"
#include "PromptScript.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "StationLog.h"

namespace {

const QString kGuard = QStringLiteral("ORVEL_VOICE_FILES_H");
const QString kSetName = QStringLiteral("ORVEL_VOICE_SET_SHA256");

struct ExportedFile {
    int number = 0;
    QString name;  // the image file's name
    QString path;
    int pages = 0;
    double seconds = 0;
    QByteArray sha256;  // hex, of the whole image file
};

struct ExportedSet {
    std::vector<ExportedFile> files;
    QString sha256;  // SetSha256: the same identity the station records
};

// The list's images, each read once; false with the messages of what could not be read.
bool ReadSet(const QString& list, ExportedSet& set, TextList& messages) {
    SlotList slots;
    CliUi ui(false);
    LoadSlotList(ui, slots, list);
    if (!ui.messages.isEmpty()) {
        messages << ui.texts;
        return false;
    }
    ListSnapshot snapshot;
    Text error;
    if (!snapshot.Take(slots, error)) {
        messages << error;
        return false;
    }
    for (const ListedFile& listed : snapshot.Files()) {
        const AudioImageCheck check = CheckAudioImage(snapshot.Slots().Slot(listed.number).path);
        const QString& path = slots.Slot(listed.number).path;
        set.files.push_back({listed.number, QFileInfo(path).fileName(), path, listed.pages,
                             DataSeconds(check.header.DataLength), listed.sha256});
    }
    set.sha256 = SetSha256(snapshot.Files());
    return true;
}

QString SecondsText(double seconds) {
    return QString::number(seconds, 'g', 12);  // exact: a whole number of 1/8000 s
}

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// A row per file, then the set's identity in a row of its own.
QByteArray Csv(const ExportedSet& set) {
    QString text = QStringLiteral("number,name,pages,blocks,seconds,sha256\n");
    for (const ExportedFile& file : set.files)
        text += QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                    .arg(file.number)
                    .arg(CsvField(file.name))
                    .arg(file.pages)
                    .arg(BlocksFor(file.pages))
                    .arg(SecondsText(file.seconds), QString::fromLatin1(file.sha256));
    text += QStringLiteral("set,,,,,") + set.sha256 + QLatin1Char('\n');
    return text.toUtf8();
}

QByteArray Json(const ExportedSet& set) {
    QJsonArray files;
    for (const ExportedFile& file : set.files)
        files.append(QJsonObject{{QStringLiteral("number"), file.number},
                                 {QStringLiteral("name"), file.name},
                                 {QStringLiteral("pages"), file.pages},
                                 {QStringLiteral("blocks"), BlocksFor(file.pages)},
                                 {QStringLiteral("seconds"), file.seconds},
                                 {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
                                 {QStringLiteral("placeholder"), IsPlaceholder(file.path)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("set"), set.sha256}, {QStringLiteral("files"), files}})
        .toJson(QJsonDocument::Indented);
}

// A C name for file `number`: its base name where that is plain ASCII; else the script's id for
// the number when it has one, else VOICE_FILE_N.
QString Identifier(const QString& baseName, int number, const QString& scriptId) {
    const QString numbered = QStringLiteral("VOICE_FILE_%1").arg(number);
    bool usable = false;
    QString identifier;
    for (const QChar c : baseName) {
        if (c.unicode() >= 0x80 || c.unicode() < 0x20) return scriptId.isEmpty() ? numbered : scriptId;
        const bool word = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        usable = usable || word;
        identifier += word ? c.toUpper() : QLatin1Char('_');
    }
    if (!usable) return numbered;
    // A digit cannot start a name; an underscore starts the names C keeps for itself.
    if (!identifier.front().isLetter()) identifier.prepend(QStringLiteral("VOICE_"));
    return identifier;
}

// The macros a file's name stands for: its number, its length and its pages.
QStringList MacroNames(const QString& identifier) {
    return {identifier, identifier + QStringLiteral("_MS"), identifier + QStringLiteral("_PAGES")};
}

// Rounded up, so that firmware that waits this long never cuts the prompt short.
qint64 Milliseconds(double seconds) { return static_cast<qint64>(std::ceil(seconds * 1000 - 1e-6)); }

// A name as the text of a /* */ comment: nothing in it may end the comment or the line.
QString CommentText(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return text.replace(QStringLiteral("*/"), QStringLiteral("* /"));
}

QByteArray CHeader(const ExportedSet& set, const PromptScript& script) {
    QString text = QStringLiteral("/* %1 */\n/* set sha256: %2 */\n#ifndef %3\n#define %3\n\n#define %4 \"%2\"\n")
                       .arg(Say(TextOf("ExportHeader", "The files of a slot list, by orvelctl export.")),
                            set.sha256, kGuard, kSetName);
    QSet<QString> used{kGuard, kSetName};
    auto unused = [&used](const QString& identifier) {
        for (const QString& name : MacroNames(identifier))
            if (used.contains(name)) return false;
        return true;
    };
    for (const ExportedFile& file : set.files) {
        const ScriptRow* row = script.Find(file.number);
        QString identifier = Identifier(QFileInfo(file.name).completeBaseName(), file.number, row ? row->id : QString());
        while (!unused(identifier)) identifier += QStringLiteral("_%1").arg(file.number);
        for (const QString& name : MacroNames(identifier)) used.insert(name);
        text += QStringLiteral("\n#define %1 %2 /* %3 */\n#define %1_MS %4\n#define %1_PAGES %5\n")
                    .arg(identifier)
                    .arg(file.number)
                    .arg(CommentText(file.name))
                    .arg(Milliseconds(file.seconds))
                    .arg(file.pages);
    }
    text += QStringLiteral("\n#endif /* %1 */\n").arg(kGuard);
    return text.toUtf8();
}

// Whether `out` may be written: not the list or one of its images, and replaced only with a yes.
bool MayWrite(const CliContext& context, const QString& list, const ExportedSet& set, const QString& out,
              Report& report) {
    const Text sameFile =
        TextOf("Export", "Export failed: the output is the list file or one of its images: %1")
            .Arg(out)
            .Kind("same-file");
    for (const ExportedFile& file : set.files) {
        if (SameFile(file.path, out)) {
            report.outcome = CommandOutcome::kFileFailure;
            report.messages << sameFile;
            return false;
        }
    }
    return MayWriteOutput(context, list, out, sameFile, report);
}

void Write(const QString& out, const QByteArray& content, Report& report) {
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !WriteAll(file, content) || !FlushAndCommit(file)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << TextOf("Export", "Export failed: cannot write %1: %2")
                               .Arg(out)
                               .Arg(FileReason(file))
                               .Kind("write-failed");
    }
}

}  // namespace

Report RunExport(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList arguments = parser.positionalArguments();
    const QString format = parser.value(QStringLiteral("format"));
    if (format != QLatin1String("csv") && format != QLatin1String("json") && format != QLatin1String("c")) {
        report.RefuseUsage(TextOf("Usage", "--format is csv, json or c: %1").Arg(format).Kind("bad-format"));
        return report;
    }
    PromptScript script;
    if (!ReadScriptOption(parser, script, report)) return report;
    ExportedSet set;
    if (!ReadSet(arguments.first(), set, report.messages)) {
        report.outcome = CommandOutcome::kFileFailure;
        return report;
    }
    const QByteArray content = format == QLatin1String("csv")    ? Csv(set)
                               : format == QLatin1String("json") ? Json(set)
                                                                 : CHeader(set, script);
    const QString out = parser.value(QStringLiteral("out"));
    if (out.isEmpty()) {
        report.lines << QString::fromUtf8(content.chopped(1));  // each line is printed with its end
        return report;
    }
    if (!MayWrite(context, arguments.first(), set, out, report)) return report;
    Write(out, content, report);
    if (report.outcome == CommandOutcome::kSuccess)
        report.messages << TextOf("Export", "Files exported: %1, into %2")
                               .Arg(static_cast<int>(set.files.size()))
                               .Arg(out);
    return report;
}
