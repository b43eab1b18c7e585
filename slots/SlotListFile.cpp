#include "SlotListFile.h"

#include <QDir>
#include <QFileInfo>

#include "AudioImage.h"
#include "Gbk.h"
#include "IniFile.h"
#include "SlotList.h"
#include "Ui.h"

namespace {

const QString kSection = QStringLiteral("Files");
const Text kFilter = TextOf("SlotListFile", "List files (*.lst)|*.lst");
const QString kDefaultName = QStringLiteral("File.lst");

QString SlotKey(int slot) {
    return QStringLiteral("File") + QString::number(slot);
}

// A path that would not read back as written: not in GBK, across lines, or changed by the
// trimming and unquoting that reading does.
bool ReadsBackAs(const QString& path) {
    bool exact = false;
    ToGbk(path, &exact);
    if (!exact || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return false;
    if (path.trimmed() != path) return false;
    const bool quoted = path.size() >= 2 &&
                        (path.front() == QLatin1Char('"') || path.front() == QLatin1Char('\'')) &&
                        path.back() == path.front();
    return !quoted;
}

// A drive (C:\ or C:/), a share (\\server\) or the root of the current drive (\dir): a path
// that is absolute on Windows, where lists are made too.
bool IsWindowsAbsolute(const QString& path) {
    if (path.startsWith(QLatin1Char('\\'))) return true;
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 &&
           path[1] == QLatin1Char(':') && (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/'));
}

// A path as the list holds it, full and clean: a relative one is taken from the list's own
// folder, so that a set moved or handed over with its list still finds its images. A Windows
// path names nothing here: it is kept as written, so that a message names it as the list does.
QString ResolvedPath(const QString& written, const QString& listPath) {
    if (written.isEmpty() || IsWindowsAbsolute(written)) return written;
    QString path = written;
    // A list written on Windows separates with backslashes; a full path here is taken as it is.
    if (QDir::isRelativePath(path)) path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QFileInfo(listPath).absoluteDir().absoluteFilePath(path));
}

// The slot paths of a loaded list file, resolved; a key the file lacks gives `missing`.
QStringList ReadListedPaths(const IniFile& ini, const QString& listPath, const QString& missing = QString()) {
    QStringList keys;
    for (int slot = 1; slot <= kSlotCount; ++slot) keys.append(SlotKey(slot));
    QStringList paths = ini.ReadStrings(kSection, keys, missing);
    for (QString& path : paths)
        if (path != missing) path = ResolvedPath(path, listPath);
    return paths;
}

}  // namespace

Text SlotListErrorText(const SlotListError& error) {
    switch (error.kind) {
    case SlotListErrorKind::kNone: break;
    case SlotListErrorKind::kPathNotStorable:
        return TextOf("SlotListFile", "Cannot save the list file: it cannot hold this path: %1")
            .Arg(error.path)
            .Kind("path-not-storable");
    case SlotListErrorKind::kSaveFailed:
        return TextOf("SlotListFile", "Cannot save the list file; check that it is not read-only and the disk has room: %1")
            .Arg(error.path)
            .Kind("list-not-saved");
    case SlotListErrorKind::kReadFailed:
        return TextOf("SlotListFile", "Cannot read the list file; check that it exists and is readable: %1")
            .Arg(error.path)
            .Kind("list-not-read");
    case SlotListErrorKind::kNoList:
        return TextOf("SlotListFile", "Cannot read the list file: it holds no slot list: %1")
            .Arg(error.path)
            .Kind("no-list");
    }
    return Text();
}

SlotListError SaveSlotList(const SlotList& slots, const QString& path) {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const QString& imagePath = slots.Slot(slot).path;
        if (!ReadsBackAs(imagePath)) return {SlotListErrorKind::kPathNotStorable, imagePath};
    }
    SlotListError failed{SlotListErrorKind::kSaveFailed, path};
    IniFile ini;
    if (!ini.Load(path, &failed.detail)) return failed;  // never drop what an unreadable file holds
    IniFile::Entries entries;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        entries.append({SlotKey(slot), slots.Slot(slot).path});
    ini.WriteSection(kSection, entries);
    if (!ini.Save(path, &failed.detail)) return failed;
    return {};
}

SlotListError ReadSlotPaths(SlotList& slots, const QString& path) {
    IniFile ini;
    SlotListError failed{SlotListErrorKind::kReadFailed, path};
    if (!ini.Load(path, &failed.detail)) return failed;
    const QStringList paths = ReadListedPaths(ini, path);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        if (paths[slot - 1].isEmpty())
            slots.ClearSlot(slot);
        else
            slots.Fill(slot, paths[slot - 1], 0);
    }
    return {};
}

bool LoadSlotList(Ui& ui, SlotList& slots, const QString& path) {
    IniFile ini;
    // A file that is gone, unreadable or no file at all leaves the list as it was.
    if (!QFileInfo::exists(path) || !ini.Load(path)) {
        ui.ShowMessage(SlotListErrorText({SlotListErrorKind::kReadFailed, path}));
        return false;
    }
    // No key a path can hold: tells a missing key from an empty slot.
    const QString missing(QChar(0));
    const QStringList paths = ReadListedPaths(ini, path, missing);
    // Empty, binary or any other file without a single slot key is no list: keep the list.
    if (paths.count(missing) == kSlotCount) {
        ui.ShowMessage(SlotListErrorText({SlotListErrorKind::kNoList, path}));
        return false;
    }
    bool valid = true;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        slots.ClearSlot(slot);
        const QString& imagePath = paths[slot - 1];
        if (imagePath.isEmpty() || imagePath == missing) continue;
        const CommandResult assigned = AssignImageToSlot(slots, slot, imagePath);
        if (!assigned.GoesOn()) ui.ShowMessage(assigned.text);
        valid = valid && !slots.Slot(slot).IsEmpty();  // filled only with a valid image
    }
    return valid;
}

void SaveSlotListCommand(Ui& ui, const SlotList& slots, const QString& appDir, const Text& caption) {
    QString path = ui.ChooseSaveFile({caption, appDir, kFilter, kDefaultName});
    if (path.isEmpty()) return;
    // The load dialog shows *.lst only; a name typed with any extension is kept as typed.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) path += QStringLiteral(".lst");
    if (!AskToReplace(ui, path)) return;
    const SlotListError error = SaveSlotList(slots, path);
    if (error.Failed()) ui.ShowMessage(SlotListErrorText(error));
}

bool LoadSlotListCommand(Ui& ui, SlotList& slots, const QString& appDir, const Text& caption) {
    const QString path = ui.ChooseOpenFile({caption, appDir, kFilter, kDefaultName});
    if (path.isEmpty()) return false;
    LoadSlotList(ui, slots, path);
    return true;
}
