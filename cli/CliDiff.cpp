// diff: two releases of a set compared number by number, by the bytes of each image.
#include "CliDiff.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "AudioImage.h"
#include "CliUi.h"
#include "ListSnapshot.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "StationLog.h"

namespace {

// Compares two releases number by number and reports the differences as text lines, JSON and an
// exit outcome. ReadRelease picks a reader by the form of each argument, and whichever reader runs
// fills the same Release, so the comparison never needs to know where a file's facts came from.
// CompareReleases then pairs the entries by number, and Compare gives each pair one verdict and
// tallies it. RunDiff stops before comparing if either release can't be read; otherwise it derives
// the summary and the outcome from the tallies.
const QString kPackedManifest = QStringLiteral("manifest.json");

// One file of a release, whichever form the release came in.
struct ReleasedFile {
    QString name;  // the image file's name
    double seconds = 0;
    QString sha256;  // hex, of the whole image file
    QString text;    // the script's text, when the release carries one
};

// A number without a file has no entry at all; that absence is what Compare sees as added or
// removed.
struct Release {
    std::map<int, ReleasedFile> files;  // by number
    QString set;                        // the set's SHA-256
};

// The headline of a failed read. Where a more exact reason is known, the reader puts it right
// after this one.
Text Unreadable(const QString& path) {
    return TextOf("Diff", "Cannot read a set from %1").Arg(path).Kind("diff-unreadable");
}

// A list file: its images read once, as export and the station read them.
bool ReadList(const QString& path, Release& release, TextList& messages) {
    SlotList slots;
    CliUi ui(false);
    LoadSlotList(ui, slots, path);
    // The load's return value is not used: a single message is enough to refuse the release, so a
    // list that loaded with complaints is never compared.
    if (!ui.messages.isEmpty()) {
        messages << Unreadable(path) << ui.texts;
        return false;
    }
    ListSnapshot snapshot;
    Text error;
    if (!snapshot.Take(slots, error)) {
        messages << Unreadable(path) << error;
        return false;
    }
    for (const ListedFile& listed : snapshot.Files()) {
        // Two slot lists are in play: the header is checked at the path the snapshot gives, while
        // the name shown comes from the path in the list itself. The text stays empty here, and
        // TakeTexts may fill it later.
        const AudioImageCheck check = CheckAudioImage(snapshot.Slots().Slot(listed.number).path);
        release.files[listed.number] = {QFileInfo(slots.Slot(listed.number).path).fileName(),
                                        DataSeconds(check.header.DataLength),
                                        QString::fromLatin1(listed.sha256), QString()};
    }
    release.set = SetSha256(snapshot.Files());
    return true;
}

bool ReadJson(const QString& path, QJsonObject& object, TextList& messages) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        messages << Unreadable(path) << Text(file.errorString());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse failure gives a null document, which is not an object, so broken JSON and JSON of
    // another shape end in the same message. The caller's object is set only once both tests have
    // passed.
    if (!document.isObject() || !document.object().value(QStringLiteral("files")).isArray()) {
        messages << TextOf("Diff", "Not a list file, a packed folder or export's JSON: %1")
                        .Arg(path)
                        .Kind("diff-unreadable");
        return false;
    }
    object = document.object();
    return true;
}

// The texts a packed folder's manifest carries, by number (pack records them from a script).
void TakeTexts(const QJsonObject& manifest, Release& release) {
    for (const QJsonValue row : manifest.value(QStringLiteral("files")).toArray()) {
        // Looked up with find, not [], so a manifest row whose number the list lacks is skipped.
        // With [] it would create an empty file that the comparison then reports as added or
        // removed.
        const auto found = release.files.find(row[QStringLiteral("number")].toInt());
        if (found != release.files.end()) found->second.text = row[QStringLiteral("text")].toString();
    }
}

// A packed folder: the list it holds, with the texts of its manifest.
bool ReadPacked(const QString& dir, Release& release, TextList& messages) {
    QJsonObject manifest;
    if (!ReadJson(dir + QLatin1Char('/') + kPackedManifest, manifest, messages)) return false;
    const QString list = manifest.value(QStringLiteral("list")).toString();
    // The list must be named as a file directly in the folder: \"sub/set\" is refused, and so is a
    // manifest where the name is absent or not a string, as both read as empty.
    if (list.isEmpty() || list.contains(QLatin1Char('/'))) {
        messages << Unreadable(dir);
        return false;
    }
    if (!ReadList(dir + QLatin1Char('/') + list, release, messages)) return false;
    // Must follow ReadList, because texts are only attached to entries that already exist.
    TakeTexts(manifest, release);
    return true;
}

// export --format json: the set as it was described, the images not needed.
bool ReadExported(const QString& path, Release& release, TextList& messages) {
    QJsonObject exported;
    if (!ReadJson(path, exported, messages)) return false;
    for (const QJsonValue row : exported.value(QStringLiteral("files")).toArray()) {
        const int number = row[QStringLiteral("number")].toInt();
        const QString sha256 = row[QStringLiteral("sha256")].toString();
        // A missing number reads as 0 and fails the range test. A second row for the same number
        // is refused rather than replacing the first, and a row without a hash is refused because
        // Compare could not judge it.
        if (number < 1 || number > kSlotCount || sha256.isEmpty() || release.files.count(number)) {
            messages << Unreadable(path);
            return false;
        }
        release.files[number] = {row[QStringLiteral("name")].toString(), row[QStringLiteral("seconds")].toDouble(),
                                 sha256, row[QStringLiteral("text")].toString()};
    }
    // Copied as the export states it, not worked out again from the rows; it is empty if the
    // export has none.
    release.set = exported.value(QStringLiteral("set")).toString();
    return true;
}

// Settles the form of a release from the outside in: a folder is taken as packed, a missing path
// is reported here, and a file goes to one of two readers. On failure the release may be partly
// filled and must not be compared.
bool ReadRelease(const QString& path, Release& release, TextList& messages) {
    const QFileInfo info(path);
    if (info.isDir()) return ReadPacked(path, release, messages);
    if (!info.exists()) {
        messages << Unreadable(path) << TextOf("Diff", "No such file or folder: %1").Arg(path);
        return false;
    }
    // export's JSON starts with '{' (or was edited and kept its suffix); a list file never does.
    QFile file(path);
    char first = 0;
    // The suffix alone decides if it matches, without opening the file. Otherwise one byte is
    // peeked; an empty or unopenable file fails that test and goes to ReadList, which has to
    // report it.
    if (info.suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0 ||
        (file.open(QIODevice::ReadOnly) && file.peek(&first, 1) == 1 && first == '{'))
        return ReadExported(path, release, messages);
    return ReadList(path, release, messages);
}

// The verdicts exclude one another, so each number compared gets exactly one. A changed script
// text is not among them and is counted apart.
enum class Change { kAdded, kRemoved, kChanged, kRenamed, kUnchanged };

// These words go into the JSON, both as the value of \"change\" in a row and as the keys of
// \"counts\", so altering one alters what --format json readers see.
const char* ChangeName(Change change) {
    switch (change) {
    case Change::kAdded: return "added";
    case Change::kRemoved: return "removed";
    case Change::kChanged: return "changed";
    case Change::kRenamed: return "renamed";
    case Change::kUnchanged: return "unchanged";
    }
    return "";
}

// For the text lines only: 12.3456 is shown as 12.346, while the JSON keeps the unrounded number.
QString DiffSeconds(double seconds) {
    return QString::number(seconds, 'f', 3);  // a millisecond tells a changed take apart
}

// One number's line: what happened to it and the facts that say so.
Text ChangeText(int number, Change change, const ReleasedFile* before, const ReleasedFile* after) {
    switch (change) {
    case Change::kAdded:
        return TextOf("Diff", "%1 added: %2, %3 s").Arg(number).Arg(after->name).Arg(DiffSeconds(after->seconds));
    case Change::kRemoved:
        return TextOf("Diff", "%1 removed: %2, %3 s").Arg(number).Arg(before->name).Arg(DiffSeconds(before->seconds));
    case Change::kChanged: {
        // Both templates share the argument order below, and only the second uses %5, the old
        // name. Number 7 going from a.img at 2 s to b.img at 2.5 s reads \"7 changed: b.img, was
        // a.img, 2.000 s before, 2.500 s after\".
        Text text = before->name == after->name
                        ? TextOf("Diff", "%1 changed: %2, %3 s before, %4 s after")
                        : TextOf("Diff", "%1 changed: %2, was %5, %3 s before, %4 s after");
        return text.Arg(number)
            .Arg(after->name)
            .Arg(DiffSeconds(before->seconds))
            .Arg(DiffSeconds(after->seconds))
            .Arg(before->name);
    }
    case Change::kRenamed:
        return TextOf("Diff", "%1 renamed: %2 to %3").Arg(number).Arg(before->name).Arg(after->name);
    case Change::kUnchanged: return TextOf("Diff", "%1 unchanged: %2").Arg(number).Arg(after->name);
    }
    return Text();
}

QJsonObject Side(const ReleasedFile& file) {
    QJsonObject side{{QStringLiteral("name"), file.name},
                     {QStringLiteral("seconds"), file.seconds},
                     {QStringLiteral("sha256"), file.sha256}};
    // Left out when empty, so the key appears only where the release carried a text.
    if (!file.text.isEmpty()) side.insert(QStringLiteral("text"), file.text);
    return side;
}

// There is one row per number compared, and the counts add up to the number of rows, which RunDiff
// relies on. Lines can outnumber rows, since a changed text adds a second line.
struct Comparison {
    QStringList lines;
    QJsonArray rows;
    std::map<Change, int> counts;
    int textsChanged = 0;
};

// At least one side must be non-null. With both null the first test would choose kAdded, and
// ChangeText would then read through a null after.
void Compare(int number, const ReleasedFile* before, const ReleasedFile* after, Comparison& comparison) {
    // The order matters: the null tests come before anything is dereferenced, and the hash comes
    // before the name. A file with new bytes and a new name is therefore changed; renamed means
    // the same bytes under another name.
    const Change change = !before                                 ? Change::kAdded
                          : !after                                ? Change::kRemoved
                          : before->sha256 != after->sha256       ? Change::kChanged
                          : before->name != after->name           ? Change::kRenamed
                                                                  : Change::kUnchanged;
    ++comparison.counts[change];
    comparison.lines << Say(ChangeText(number, change, before, after));
    QJsonObject row{{QStringLiteral("number"), number},
                    {QStringLiteral("change"), QString::fromLatin1(ChangeName(change))}};
    if (before) row.insert(QStringLiteral("before"), Side(*before));
    if (after) row.insert(QStringLiteral("after"), Side(*after));
    // A text is compared only where both releases carry one: a release without a script says nothing.
    const bool textChanged = before && after && !before->text.isEmpty() && !after->text.isEmpty() &&
                             before->text != after->text;
    row.insert(QStringLiteral("textChanged"), textChanged);
    if (textChanged) {
        ++comparison.textsChanged;
        comparison.lines << Say(
            TextOf("Diff", "%1 text: %2 before, %3 after").Arg(number).Arg(before->text).Arg(after->text));
    }
    comparison.rows.append(row);
}

Comparison CompareReleases(const Release& before, const Release& after) {
    Comparison comparison;
    // Walking the numbers, not the maps, keeps the output in ascending order and brings both sides
    // of a number together; numbers empty in both releases leave no row.
    for (int number = 1; number <= kSlotCount; ++number) {
        const auto old = before.files.find(number);
        const auto now = after.files.find(number);
        const ReleasedFile* oldFile = old == before.files.end() ? nullptr : &old->second;
        const ReleasedFile* newFile = now == after.files.end() ? nullptr : &now->second;
        if (oldFile || newFile) Compare(number, oldFile, newFile, comparison);
    }
    return comparison;
}

}  // namespace

Report RunDiff(CliContext&, const QCommandLineParser& parser) {
    Report report;
    const QStringList arguments = parser.positionalArguments();
    Release before;
    Release after;
    // The second release is not read when the first fails, so the messages concern one release
    // only.
    if (!ReadRelease(arguments[0], before, report.messages) || !ReadRelease(arguments[1], after, report.messages)) {
        report.outcome = CommandOutcome::kFileFailure;
        return report;
    }
    // Not const, because reading counts with [] inserts a 0 for a verdict that never occurred.
    Comparison comparison = CompareReleases(before, after);
    const int unchanged = comparison.counts[Change::kUnchanged];
    // Three rows with two unchanged count as a difference, and so do three unchanged rows where
    // one text differs. Two releases without files give 0 against 0, which is no difference.
    const bool changed = unchanged != static_cast<int>(comparison.rows.size()) || comparison.textsChanged > 0;
    report.lines << comparison.lines;
    report.lines << Say(TextOf("Diff", "Added %1, removed %2, changed %3, renamed %4, unchanged %5")
                            .Arg(comparison.counts[Change::kAdded])
                            .Arg(comparison.counts[Change::kRemoved])
                            .Arg(comparison.counts[Change::kChanged])
                            .Arg(comparison.counts[Change::kRenamed])
                            .Arg(unchanged));
    QJsonObject counts;
    for (const Change change :
         {Change::kAdded, Change::kRemoved, Change::kChanged, Change::kRenamed, Change::kUnchanged})
        counts.insert(QString::fromLatin1(ChangeName(change)), comparison.counts[change]);
    counts.insert(QStringLiteral("textChanged"), comparison.textsChanged);
    // The set hashes are passed on for the reader of the JSON; the verdict above does not consult
    // them.
    report.data = QJsonObject{{QStringLiteral("old"), QJsonObject{{QStringLiteral("path"), arguments[0]},
                                                                  {QStringLiteral("set"), before.set}}},
                              {QStringLiteral("new"), QJsonObject{{QStringLiteral("path"), arguments[1]},
                                                                  {QStringLiteral("set"), after.set}}},
                              {QStringLiteral("changed"), changed},
                              {QStringLiteral("counts"), counts},
                              {QStringLiteral("files"), comparison.rows}};
    // Exit status 1, as diff(1) says it: the two differ.
    if (changed) report.outcome = CommandOutcome::kNothing;
    return report;
}
