// The list-file reader and writer on any existing file: loading fills only slots with valid
// images; saving the paths it finds back over the same file either reads back exactly or
// refuses and leaves the file as it was.
#include "AudioImage.h"
#include "FuzzSupport.h"
#include "IniFile.h"
#include "ScriptedUi.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

QStringList SlotKeys() {
    QStringList keys;
    for (int slot = 1; slot <= kSlotCount; ++slot) keys << QStringLiteral("File%1").arg(slot);
    return keys;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& scratch = fuzz::Scratch();
    // A valid image that inputs name as "$D/a.bin", $D/ standing for the scratch folder.
    static const bool made = [&] {
        QFile image(scratch + QStringLiteral("a.bin"));
        return image.open(QIODevice::WriteOnly) &&
               image.write(AudioImageHeader::ForImage(QStringLiteral("a.bin"), 192).Write() +
                           QByteArray(192, '\x11')) == 256;
    }();
    FUZZ_CHECK(made);
    static const QStringList keys = SlotKeys();
    const QString list = scratch + QStringLiteral("File.lst");
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzz::WriteInput(list, input.replace("$D/", QFile::encodeName(scratch)));

    ScriptedUi ui;
    SlotList loaded;
    LoadSlotList(ui, loaded, list);
    FUZZ_CHECK(ui.messages.size() <= kSlotCount);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const FileSlot& s = loaded.Slot(slot);
        if (s.path.isEmpty()) continue;
        const AudioImageCheck check = CheckAudioImage(s.path);
        FUZZ_CHECK(check.result == ImageCheck::Valid && check.pages == s.pages);
    }

    IniFile ini;
    FUZZ_CHECK(ini.Load(list));
    const QStringList found = ini.ReadStrings(QStringLiteral("Files"), keys);
    SlotList toSave;
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!found[slot - 1].isEmpty()) toSave.Fill(slot, found[slot - 1], 1);
    const QByteArray before = ReadAll(list);
    const SlotListError error = SaveSlotList(toSave, list);
    if (!error.Failed()) {
        IniFile saved;
        FUZZ_CHECK(saved.Load(list));
        FUZZ_CHECK(saved.ReadStrings(QStringLiteral("fILES"), keys) == found);
    } else {
        // The file it was read from takes it back: only a path it cannot hold stops the save.
        FUZZ_CHECK(error.kind == SlotListErrorKind::kPathNotStorable);
        FUZZ_CHECK(ReadAll(list) == before);
    }
    return 0;
}
