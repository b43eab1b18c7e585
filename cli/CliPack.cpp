// pack: copies a list's images into DIR/bin/, writes the list there with paths relative to DIR
// and a manifest, all or nothing.
#include "CliPack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "CliUi.h"
#include "ListSnapshot.h"
#include "Placeholder.h"
#include "PromptScript.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "StationLog.h"

namespace {

const QString kImageFolder = QStringLiteral("bin");
const QString kManifestName = QStringLiteral("manifest.json");

// Why a pack did not happen.
enum class PackRefusal {
    kSameName,      // first, second: two images of one file name
    kNotEmpty,      // first: the folder
    kNotAFolder,    // first: the path
    kNoStaging,     // first: the folder it would be built beside
    kWriteFailed,   // first: the file
    kRenameFailed,  // first: the built folder, second: the folder
};

Text PackRefusalText(PackRefusal refusal, const QString& first, const QString& second = QString()) {
    switch (refusal) {
    case PackRefusal::kSameName:
        return TextOf("Pack", "Two images of one name (a name holds one file in the module): %1, %2")
            .Arg(first)
            .Arg(second)
            .Kind("same-name");
    case PackRefusal::kNotEmpty:
        return TextOf("Pack", "Pack failed, the folder is not empty: %1").Arg(first).Kind("folder-not-empty");
    case PackRefusal::kNotAFolder:
        return TextOf("Pack", "Pack failed, not a folder: %1").Arg(first).Kind("not-a-folder");
    case PackRefusal::kNoStaging:
        return TextOf("Pack", "Pack failed, cannot make a folder here: %1").Arg(first).Kind("folder-not-made");
    case PackRefusal::kWriteFailed:
        return TextOf("Pack", "Pack failed, cannot write: %1").Arg(first).Kind("write-failed");
    case PackRefusal::kRenameFailed:
        return TextOf("Pack", "Pack failed, cannot rename %1 to %2").Arg(first).Arg(second).Kind("rename-failed");
    }
    return Text();
}

void Refuse(Report& report, const Text& text, const QString& detail = QString()) {
    report.outcome = CommandOutcome::kFileFailure;
    report.messages << text;
    if (!detail.isEmpty()) report.data.insert(QStringLiteral("detail"), detail);
}

// One image of the set: where it came from and its name in DIR/bin/.
struct PackedImage {
    int number = 0;
    QString source;  // the list's path
    QString copy;    // the bytes read once, as checked and hashed
    QString name;
    int pages = 0;
};

std::vector<PackedImage> SetImages(const SlotList& slots, const ListSnapshot& snapshot) {
    std::vector<PackedImage> images;
    for (int number = 1; number <= kSlotCount; ++number) {
        const QString& source = slots.Slot(number).path;
        if (source.isEmpty()) continue;
        const FileSlot& copy = snapshot.Slots().Slot(number);
        images.push_back({number, source, copy.path, QFileInfo(source).fileName(), copy.pages});
    }
    return images;
}

// One image per file name: one image in two slots is copied once; two images of one name would
// overwrite each other in DIR/bin/.
bool NamesDistinct(const std::vector<PackedImage>& images, Report& report) {
    QHash<QString, QString> byName;
    for (const PackedImage& image : images) {
        const QString seen = byName.value(image.name);
        if (seen.isEmpty()) {
            byName.insert(image.name, image.source);
        } else if (!SameFile(seen, image.source)) {
            Refuse(report, PackRefusalText(PackRefusal::kSameName, seen, image.source));
            return false;
        }
    }
    return true;
}

// DIR may be missing or an empty folder.
bool MayFill(const QString& dir, Report& report) {
    const QFileInfo info(dir);
    if (!info.exists() && !info.isSymLink()) return true;
    if (!info.isDir()) {
        Refuse(report, PackRefusalText(PackRefusal::kNotAFolder, dir));
        return false;
    }
    if (!QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        Refuse(report, PackRefusalText(PackRefusal::kNotEmpty, dir));
        return false;
    }
    return true;
}

bool WriteWhole(const QString& path, const QByteArray& bytes, Report& report) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    Refuse(report, PackRefusalText(PackRefusal::kWriteFailed, path), file.errorString());
    return false;
}

bool CopyImages(const std::vector<PackedImage>& images, const QString& bin, Report& report) {
    for (const PackedImage& image : images) {
        const QString target = bin + image.name;
        if (QFileInfo::exists(target)) continue;  // the same image in another slot
        QFile copy(image.copy);
        if (!copy.open(QIODevice::ReadOnly)) {
            Refuse(report, PackRefusalText(PackRefusal::kWriteFailed, target), copy.errorString());
            return false;
        }
        if (!WriteWhole(target, copy.readAll(), report)) return false;
        // A placeholder stays one in the packed set.
        if (!IsPlaceholder(image.source)) continue;
        QFile mark(PlaceholderMarkPath(image.source));
        if (!mark.open(QIODevice::ReadOnly)) {
            Refuse(report, PackRefusalText(PackRefusal::kWriteFailed, PlaceholderMarkPath(target)), mark.errorString());
            return false;
        }
        if (!WriteWhole(PlaceholderMarkPath(target), mark.readAll(), report)) return false;
    }
    return true;
}

// `script`: each file's text goes beside it, so that a diff of two releases shows what was said.
QJsonObject Manifest(const QString& listName, const std::vector<PackedImage>& images,
                     const std::vector<ListedFile>& files, const PromptScript& script) {
    QJsonArray rows;
    for (size_t i = 0; i < files.size(); ++i) {
        QJsonObject row{{QStringLiteral("number"), files[i].number},
                        {QStringLiteral("name"), files[i].name},
                        {QStringLiteral("image"), kImageFolder + QLatin1Char('/') + images[i].name},
                        {QStringLiteral("sha256"), QString::fromLatin1(files[i].sha256)},
                        {QStringLiteral("pages"), files[i].pages},
                        {QStringLiteral("blocks"), BlocksFor(files[i].pages)},
                        {QStringLiteral("placeholder"), IsPlaceholder(images[i].source)}};
        if (const ScriptRow* said = script.Find(files[i].number)) row.insert(QStringLiteral("text"), said->text);
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("list"), listName},
                       {QStringLiteral("set"), SetSha256(files)},
                       {QStringLiteral("files"), rows}};
}

// The folders a user makes get the umask's permissions; the temporary one had 0700.
void GiveFolderPermissions(const QString& path) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0777 & ~mask);
}

// Builds the set in `staging`: DIR as it will be.
bool Build(const QString& staging, const QString& listName, const std::vector<PackedImage>& images,
           const QJsonObject& manifest, Report& report) {
    const QString bin = staging + QLatin1Char('/') + kImageFolder + QLatin1Char('/');
    if (!QDir().mkdir(bin)) {
        Refuse(report, PackRefusalText(PackRefusal::kWriteFailed, bin));
        return false;
    }
    if (!CopyImages(images, bin, report)) return false;
    SlotList packed;
    for (const PackedImage& image : images)
        packed.Fill(image.number, kImageFolder + QLatin1Char('/') + image.name, image.pages);
    const SlotListError saved = SaveSlotList(packed, staging + QLatin1Char('/') + listName);
    if (saved.Failed()) {
        Refuse(report, SlotListErrorText(saved), saved.detail);
        return false;
    }
    return WriteWhole(staging + QLatin1Char('/') + kManifestName, QJsonDocument(manifest).toJson(), report);
}

}  // namespace

Report RunPack(CliContext&, const QCommandLineParser& parser) {
    Report report;
    const QStringList arguments = parser.positionalArguments();
    const QString listPath = arguments[0];
    const QString dir = QDir::cleanPath(QFileInfo(arguments[1]).absoluteFilePath());

    PromptScript script;
    if (!ReadScriptOption(parser, script, report)) return report;
    // Every image is checked, and read once, before anything is made.
    SlotList slots;
    CliUi ui(false);
    LoadSlotList(ui, slots, listPath);
    ListSnapshot snapshot;
    Text why;
    if (!ui.messages.isEmpty() || !snapshot.Take(slots, why)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << ui.texts;
        if (!why.IsEmpty()) report.messages << why;
        return report;
    }
    const std::vector<PackedImage> images = SetImages(slots, snapshot);
    if (!NamesDistinct(images, report) || !MayFill(dir, report)) return report;

    // Built beside DIR and renamed into place: a failure leaves no half-made DIR.
    const QString parent = QFileInfo(dir).path();
    if (!QDir().mkpath(parent)) {
        Refuse(report, PackRefusalText(PackRefusal::kNoStaging, parent));
        return report;
    }
    QTemporaryDir staging(parent + QStringLiteral("/.") + QFileInfo(dir).fileName() + QStringLiteral(".pack-XXXXXX"));
    if (!staging.isValid()) {
        Refuse(report, PackRefusalText(PackRefusal::kNoStaging, parent), staging.errorString());
        return report;
    }
    const QString listName = QFileInfo(listPath).fileName();
    const QJsonObject manifest = Manifest(listName, images, snapshot.Files(), script);
    if (!Build(staging.path(), listName, images, manifest, report)) return report;
    GiveFolderPermissions(staging.path());
    // rename(2) replaces an empty folder in one step.
    if (std::rename(QFile::encodeName(staging.path()).constData(), QFile::encodeName(dir).constData()) != 0) {
        Refuse(report, PackRefusalText(PackRefusal::kRenameFailed, staging.path(), dir),
               QString::fromLocal8Bit(std::strerror(errno)));
        return report;
    }
    staging.setAutoRemove(false);

    report.lines << Say(TextOf("Pack", "Files packed: %1, into %2")
                            .Arg(static_cast<int>(images.size()))
                            .Arg(dir + QLatin1Char('/') + listName));
    report.data = manifest;
    report.data.insert(QStringLiteral("folder"), dir);
    return report;
}
