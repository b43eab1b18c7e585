/*
 * Checks how a SlotList is saved to and loaded from an INI-style list file, with the keys File1 to
 * File240 under [Files], and what is reported when that fails. Most tests share a fixture that
 * gives each one an empty slot list, a scripted user interface and a list path in appDir. They
 * write raw bytes or fill slots, call a save or load function, then compare the bytes on disk, the
 * slots and the messages collected in the interface. SaveSlotList hands its error back to the
 * caller, while LoadSlotList puts its messages into the interface itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "FileFaults.h"
#include "Gbk.h"
#include "IniFile.h"
#include "ScriptedUi.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

using namespace fixtures;

// What the tests compare of an error: the file's own words aside.
std::pair<SlotListErrorKind, QString> KindAndPath(const SlotListError& error) {
    return {error.kind, error.path};
}

// The texts of the list file's errors, made in one place, byte for byte.
TEST(SlotListErrorTextTest, EachErrorHasItsText) {
    const QString path = QStringLiteral("/x/文件.lst");
    const std::pair<SlotListErrorKind, QString> texts[] = {
        {SlotListErrorKind::kPathNotStorable, QStringLiteral("保存文件列表失败，文件列表无法保存此路径：")},
        {SlotListErrorKind::kSaveFailed, QStringLiteral("保存文件列表失败，请检查文件是否只读或磁盘空间：")},
        {SlotListErrorKind::kReadFailed, QStringLiteral("读取文件列表失败，请检查文件是否存在并可读：")},
        {SlotListErrorKind::kNoList, QStringLiteral("读取文件列表失败，文件中没有文件列表：")},
    };
    // The system's reason goes in with each error, but the expected text is only the sentence and
    // the path: the detail must not show up in it.
    for (const auto& [kind, text] : texts)
        EXPECT_EQ(SlotListErrorText({kind, path, QStringLiteral("Permission denied")}), text + path);
    // A default-constructed error stands for no failure and gives an empty text.
    EXPECT_EQ(SlotListErrorText({}), QString());
}

class SlotListFileTest : public AppDirFixture {
protected:
    void SetUp() override {
        // The base goes first because list is built from appDir. Names are appended to appDir
        // directly, so it has to end in a slash.
        AppDirFixture::SetUp();
        list = appDir + QStringLiteral("File.lst");
    }
    // Returns the full path, ready for a slot or a list file. The check is an EXPECT because
    // GoogleTest's ASSERT macros return without a value and do not compile in a function that
    // returns one.
    QString Image(const QString& name, int pages = 1) {
        const QString path = appDir + name;
        EXPECT_TRUE(WriteValidImage(path, pages));
        return path;
    }

    QString list;
    ScriptedUi ui;
    SlotList slots;
};

// The file as written from scratch: [Files] and File1= .. File240= in order.
QByteArray FromScratch(const QMap<int, QByteArray>& values) {
    QByteArray text = "[Files]\r\n";
    for (int n = 1; n <= 240; ++n) text += "File" + QByteArray::number(n) + "=" + values.value(n) + "\r\n";
    return text;
}

TEST_F(SlotListFileTest, WritesEveryKeyInOrderInGbk) {
    EXPECT_FALSE(SaveSlotList(slots, list).Failed());
    EXPECT_EQ(ReadFile(list), FromScratch({}));

    const QString chinese = Image(QStringLiteral("你好.bin"), 2);
    slots.Fill(7, chinese, 2);
    // With the first file gone, the second save also starts from nothing instead of updating the
    // keys already there.
    QFile::remove(list);
    EXPECT_FALSE(SaveSlotList(slots, list).Failed());
    EXPECT_EQ(ReadFile(list), FromScratch({{7, ToGbk(chinese)}}));
}

TEST_F(SlotListFileTest, LoadingReplacesTheWholeList) {
    // Every slot is filled beforehand, so a single one that loading failed to clear would push the
    // count above 1.
    for (int n = 1; n <= 240; ++n) slots.Fill(n, QStringLiteral("/old.bin"), 1);
    const QString image = Image(QStringLiteral("seven.bin"), 4);
    ASSERT_TRUE(WriteFile(list, "[Files]\r\nFile7=" + ToGbk(image) + "\r\n"));
    LoadSlotList(ui, slots, list);
    EXPECT_EQ(slots.FilledCount(), 1);
    EXPECT_EQ(slots.Slot(7).path, image);
    EXPECT_EQ(slots.Slot(7).pages, 4);
    EXPECT_TRUE(ui.messages.isEmpty());

    LoadSlotList(ui, slots, list);  // the same file twice: the same list
    EXPECT_EQ(slots.FilledCount(), 1);
    EXPECT_EQ(slots.Slot(7).path, image);
}

TEST_F(SlotListFileTest, SavedListLoadsBack) {
    slots.Fill(1, Image(QStringLiteral("a.bin"), 1), 1);
    slots.Fill(2, Image(QStringLiteral("b c.bin"), 3), 3);
    // Slot 240 gets the same path as slot 1: one image may sit in several slots, and the last key
    // has to survive the round trip too.
    slots.Fill(240, slots.Slot(1).path, 1);
    ASSERT_FALSE(SaveSlotList(slots, list).Failed());
    SlotList loaded;
    LoadSlotList(ui, loaded, list);
    for (int n = 1; n <= 240; ++n) {
        EXPECT_EQ(loaded.Slot(n).path, slots.Slot(n).path) << n;
        EXPECT_EQ(loaded.Slot(n).pages, slots.Slot(n).pages) << n;
    }
}

// A list handed over with its images: relative paths are taken from the list's folder, not from
// wherever the program runs, and the slots hold them full. A list made on Windows: its absolute
// paths name nothing here and are kept as written, so a message names the file the list names;
// its relative ones separate with backslashes.
TEST_F(SlotListFileTest, RelativePathsAreTakenFromTheListsFolder) {
    // The list lies in set/ and not in appDir, so that "bin/a.bin" has to become appDir +
    // "set/bin/a.bin" and "../other.bin" has to climb back out to appDir.
    ASSERT_TRUE(QDir(appDir).mkpath(QStringLiteral("set/bin")));
    const QString inSet = Image(QStringLiteral("set/bin/a.bin"));
    const QString beside = Image(QStringLiteral("other.bin"));
    const QString gone = appDir + QStringLiteral("set/bin/gone.bin");
    const QString setList = appDir + QStringLiteral("set/File.lst");
    const struct {
        QString written;
        QString read;
        bool exists;
    } cases[] = {
        {QStringLiteral("bin/a.bin"), inSet, true},
        {QStringLiteral("./bin/a.bin"), inSet, true},
        {QStringLiteral("bin/../bin/./a.bin"), inSet, true},
        {QStringLiteral("../other.bin"), beside, true},
        {appDir + QStringLiteral("set//bin/../../other.bin"), beside, true},  // absolute, cleaned
        {QString(), QString(), true},
        {QStringLiteral("bin/gone.bin"), gone, false},  // named by its full path
        {QStringLiteral("C:\\语音\\bin\\a.bin"), QStringLiteral("C:\\语音\\bin\\a.bin"), false},
        {QStringLiteral("c:/语音/bin/a.bin"), QStringLiteral("c:/语音/bin/a.bin"), false},
        {QStringLiteral("D:\\a/../b.bin"), QStringLiteral("D:\\a/../b.bin"), false},  // not cleaned either
        {QStringLiteral("\\\\server\\语音\\a.bin"), QStringLiteral("\\\\server\\语音\\a.bin"), false},
        {QStringLiteral("\\语音\\a.bin"), QStringLiteral("\\语音\\a.bin"), false},  // the current drive's root
        {QStringLiteral("bin\\a.bin"), inSet, true},
        {QStringLiteral(".\\bin/..\\bin\\a.bin"), inSet, true},
        {QStringLiteral("..\\other.bin"), beside, true},
        {QStringLiteral("bin\\gone.bin"), gone, false},
        {QStringLiteral("C:a.bin"), appDir + QStringLiteral("set/C:a.bin"), false},  // a name here
    };
    // If the program ran in the list's own folder, both ways of resolving a relative path would
    // agree and the cases would prove nothing.
    ASSERT_NE(QDir::currentPath() + QLatin1Char('/'), appDir + QStringLiteral("set/"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        ASSERT_TRUE(WriteFile(setList, "[Files]\r\nFile2=" + ToGbk(c.written) + "\r\n"));
        SlotList read;
        // ReadSlotPaths only resolves the paths, so it succeeds and fills the slot even where no
        // such image exists; LoadSlotList below opens the images as well and returns false when
        // one is missing.
        EXPECT_FALSE(ReadSlotPaths(read, setList).Failed());
        EXPECT_EQ(read.Slot(2).path, c.read);
        SlotList loaded;
        ui.messages.clear();
        EXPECT_EQ(LoadSlotList(ui, loaded, setList), c.exists);
        EXPECT_EQ(ui.messages, c.exists ? QStringList() : QStringList(QStringLiteral("获取文件信息失败：") + c.read));

        // Saved again, the list holds what the slot holds: the full path here.
        ASSERT_FALSE(SaveSlotList(read, setList).Failed());
        // The line break in front of the key makes sure that a whole line is matched and not the
        // tail of another one.
        EXPECT_TRUE(ReadFile(setList).contains("\r\nFile2=" + ToGbk(c.read) + "\r\n"));
    }
    // A backslash in a full path here is part of a name.
    const QString named = Image(QStringLiteral("set/a\\b.bin"));
    // The same character separates folders in the relative "bin\a.bin" above, but this path starts
    // with a slash and must stay unchanged, or the image would not be found.
    ASSERT_TRUE(WriteFile(setList, "[Files]\r\nFile3=" + ToGbk(named) + "\r\n"));
    ui.messages.clear();
    EXPECT_TRUE(LoadSlotList(ui, slots, setList));
    EXPECT_EQ(slots.Slot(3).path, named);
}

TEST_F(SlotListFileTest, BadImagesAreReportedInSlotOrder) {
    const QString moved = appDir + QStringLiteral("moved.bin");
    const QString broken = appDir + QStringLiteral("broken.bin");
    ASSERT_TRUE(WriteImage(broken, 300, 5, 64));
    const QString good = Image(QStringLiteral("good.bin"));
    // The keys stand in the file as 9, 3, 5, but the messages are expected for slot 3 and then
    // slot 9. The good image between them is still loaded, so one bad entry does not stop the
    // rest.
    ASSERT_TRUE(WriteFile(list, "[Files]\r\nFile9=" + ToGbk(moved) + "\r\nFile3=" + ToGbk(broken) +
                                    "\r\nFile5=" + ToGbk(good) + "\r\n"));
    LoadSlotList(ui, slots, list);
    EXPECT_EQ(ui.messages, QStringList({QStringLiteral("发现文件数据异常：") + broken,
                                        QStringLiteral("获取文件信息失败：") + moved}));
    EXPECT_EQ(slots.FilledCount(), 1);
    EXPECT_EQ(slots.Slot(5).path, good);
}

TEST_F(SlotListFileTest, ReadsAFileWrittenOnWindows) {
    const QString image = Image(QStringLiteral("语音.bin"), 2);
    const QByteArray gbk = ToGbk(image);
    // Section and key names match in any case, blanks around them and quotes around the value are
    // dropped, and File4 without an equals sign fills nothing. The values "nope" and "second" name
    // no image, so reading either by mistake would also leave a message.
    ASSERT_TRUE(WriteFile(list, "; made elsewhere\r\n[general]\r\nFile1=nope\r\n\r\n [ fILES ] \r\n"
                                "fIlE2 = \"" + gbk + "\"\r\nFILE3=" + gbk + "\r\nFile4\r\nfile3=second\r\n"
                                "[files]\r\nFile5=" + gbk + "\r\n"));
    LoadSlotList(ui, slots, list);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(slots.Slot(2).path, image);
    EXPECT_EQ(slots.Slot(3).path, image);  // the first of two same keys
    EXPECT_EQ(slots.FilledCount(), 2);     // File1 is in another section, File5 in a second [files]
}

// What most editors write today: UTF-8, with or without the mark. Only the mark says UTF-8; a
// file without it is GBK, as the list files of the window always were.
TEST_F(SlotListFileTest, AFileMarkedAsUtf8IsReadAsUtf8AndSavedAsGbk) {
    const QString image = Image(QStringLiteral("你好 世界.bin"));
    const QByteArray utf8 = "[Files]\r\n; 注释\r\nFile4=" + image.toUtf8() + "\r\n";
    // The three bytes in front are the UTF-8 byte order mark.
    ASSERT_TRUE(WriteFile(list, "\xEF\xBB\xBF" + utf8));
    LoadSlotList(ui, slots, list);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(slots.Slot(4).path, image);

    ASSERT_FALSE(SaveSlotList(slots, list).Failed());
    const QByteArray saved = ReadFile(list);
    // The file's comment line is converted along with the paths, since a file half in UTF-8 and
    // half in GBK could not be read either way. The text starts at [Files], so the mark is gone as
    // well.
    EXPECT_TRUE(saved.startsWith("[Files]\r\n" + ToGbk(QStringLiteral("; 注释")) + "\r\n")) << saved.left(40).toStdString();
    EXPECT_TRUE(saved.contains("File4=" + ToGbk(image) + "\r\n"));

    // Without the mark the same bytes are GBK: the path does not name the image.
    ASSERT_TRUE(WriteFile(list, utf8));
    SlotList other;
    LoadSlotList(ui, other, list);
    // The key itself is plain ASCII and reads the same in both encodings, so the file still counts
    // as a list; only the image fails, which gives exactly one message.
    EXPECT_TRUE(other.Slot(4).IsEmpty());
    EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(SlotListFileTest, SavingOverAFileUpdatesItsKeysAndKeepsTheRest) {
    const QByteArray before = "[Other]\r\nFile1=keep\r\n[files]\r\nFILE3=old\r\nName=x\r\n\r\n[Tail]\r\nk=v\r\n";
    ASSERT_TRUE(WriteFile(list, before));
    const QString image = Image(QStringLiteral("a.bin"));
    slots.Fill(3, image, 1);
    ASSERT_FALSE(SaveSlotList(slots, list).Failed());
    // FILE3 keeps its place and its spelling and only its value changes. The File1 in [Other] does
    // not count as the list's key, so a File1 is added in [files]. The 239 missing keys go after
    // the section's last filled line, ahead of the blank line before [Tail].
    QByteArray expected = "[Other]\r\nFile1=keep\r\n[files]\r\nFILE3=" + ToGbk(image) + "\r\nName=x\r\n";
    for (int n = 1; n <= 240; ++n)
        if (n != 3) expected += "File" + QByteArray::number(n) + "=\r\n";
    expected += "\r\n[Tail]\r\nk=v\r\n";
    EXPECT_EQ(ReadFile(list), expected);
}

TEST_F(SlotListFileTest, RefusesPathsThatWouldNotReadBack) {
    const QByteArray before = "[Files]\r\nFile1=old\r\n";
    // Each path breaks in its own way: the emoji has no GBK code, the line break would start a
    // second key, and reading would strip the trailing blank and the quotes.
    for (const QString& path : {QStringLiteral("/a\U0001F600.bin"), QStringLiteral("/a\nFile2=x.bin"),
                                QStringLiteral("/trailing.bin "), QStringLiteral("\"/q.bin\"")}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(WriteFile(list, before));
        SlotList one;
        one.Fill(4, path, 1);
        EXPECT_EQ(KindAndPath(SaveSlotList(one, list)), KindAndPath({SlotListErrorKind::kPathNotStorable, path}));
        // The refusal has to come before the file is touched, so even the old value of File1 is
        // still there.
        EXPECT_EQ(ReadFile(list), before);
    }
}

TEST_F(SlotListFileTest, AFailedSaveReportsAndKeepsTheOldFile) {
    const QString readOnly = appDir + QStringLiteral("ro/");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(WriteFile(readOnly + QStringLiteral("File.lst"), "[Other]\r\na=b\r\n"));
    // Only the folder loses its write permission, so the save must fail both for the File.lst
    // already in it and for a New.lst still to be made.
    ASSERT_TRUE(SetWritable(readOnly, false));
    ASSERT_TRUE(MakePipe(appDir + QStringLiteral("pipe.lst")));
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("folder.lst")));
    slots.Fill(1, Image(QStringLiteral("a.bin")), 1);
    for (const char* name : {"no/such/folder/File.lst", "ro/File.lst", "ro/New.lst", "pipe.lst",
                             "folder.lst"}) {
        const QString path = appDir + QString::fromLatin1(name);
        SCOPED_TRACE(name);
        // Root may write into a folder whose mode forbids it, so without this the two ro cases
        // would not fail when the tests run as root. It lasts for one round of the loop.
        WithoutFileCapabilities asUser;
        EXPECT_EQ(KindAndPath(SaveSlotList(slots, path)), KindAndPath({SlotListErrorKind::kSaveFailed, path}));
    }
    // Entries of a folder without write permission cannot be deleted, so it is given back for the
    // later clean-up.
    ASSERT_TRUE(SetWritable(readOnly, true));
    // Hidden files are listed too, so a leftover temporary file would show up next to File.lst.
    EXPECT_EQ(QDir(readOnly).entryList(QDir::Files | QDir::Hidden), QStringList("File.lst"));
    EXPECT_EQ(ReadFile(readOnly + QStringLiteral("File.lst")), QByteArray("[Other]\r\na=b\r\n"));
}

TEST_F(SlotListFileTest, AFullDiskDuringASaveIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(WriteFile(list, "[Other]\r\na=b\r\n"));
    slots.Fill(1, Image(QStringLiteral("a.bin")), 1);
    {
        // Even with empty values the keys take 2292 bytes: 9 lines of 8, 90 of 9 and 141 of 10.
        // The write therefore breaks off partway, and the limit ends with this block.
        FileSizeLimit full(1000);  // the 240 keys need more
        const SlotListError error = SaveSlotList(slots, list);
        EXPECT_EQ(KindAndPath(error), KindAndPath({SlotListErrorKind::kSaveFailed, list}));
        // This is the system's text for a write beyond the size limit, so the detail carries the
        // real cause.
        EXPECT_TRUE(error.detail.contains(QStringLiteral("File too large"))) << error.detail.toStdString();
    }
    EXPECT_EQ(ReadFile(list), QByteArray("[Other]\r\na=b\r\n"));
    // The pattern ends in a star to catch a half-written file with something added after .lst as
    // well.
    EXPECT_EQ(QDir(appDir).entryList({QStringLiteral("*.lst*")}, QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("File.lst")));
}

TEST_F(SlotListFileTest, AListFileThatCannotBeReadLeavesTheListAsItWas) {
    ASSERT_TRUE(MakePipe(appDir + QStringLiteral("pipe.lst")));
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("folder.lst")));
    // The path need not exist, since Fill does not look at the file; it only marks a list that
    // must stay.
    slots.Fill(1, QStringLiteral("/x.bin"), 1);
    for (const QString& path : {appDir + QStringLiteral("pipe.lst"), appDir + QStringLiteral("folder.lst"),
                                QStringLiteral("/dev/zero"), appDir + QStringLiteral("gone.lst")}) {
        SCOPED_TRACE(path.toStdString());
        ui.messages.clear();
        LoadSlotList(ui, slots, path);  // the pipe used to block, /dev/zero to fill the memory
        EXPECT_EQ(ui.messages, QStringList(QStringLiteral("读取文件列表失败，请检查文件是否存在并可读：") + path));
        EXPECT_EQ(slots.FilledCount(), 1);
    }
}

TEST_F(SlotListFileTest, AFileWithoutASlotKeyIsNoListAndKeepsTheList) {
    // Noise that is the same on each run. The unsigned product wraps at 32 bits by definition, and
    // the top byte is taken because the low bits of such a generator repeat quickly. From seed 7
    // the first step gives 1025555898, whose top byte is 61.
    QByteArray garbage;
    uint32_t seed = 7;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1664525u + 1013904223u;
        garbage += static_cast<char>(seed >> 24);
    }
    for (const QByteArray& content :
         {QByteArray(), garbage, "[Files]" + garbage, QByteArray("[Other]\r\nFile1=/x.bin\r\n")}) {
        ASSERT_TRUE(WriteFile(list, content));
        // Filled again each round, so that one content wrongly clearing the list does not make the
        // following ones fail too.
        slots.Fill(1, QStringLiteral("/x.bin"), 1);
        ui.messages.clear();
        LoadSlotList(ui, slots, list);
        EXPECT_EQ(slots.FilledCount(), 1);
        EXPECT_EQ(ui.messages, QStringList(QStringLiteral("读取文件列表失败，文件中没有文件列表：") + list));
        EXPECT_EQ(ReadFile(list), content);
    }
    // One key is enough to make it a list, even an empty one.
    ASSERT_TRUE(WriteFile(list, "[Files]\r\nFile9=\r\n"));
    ui.messages.clear();
    LoadSlotList(ui, slots, list);
    // The old entry in slot 1 is gone: a list whose keys are all empty is a valid one and replaces
    // everything.
    EXPECT_EQ(slots.FilledCount(), 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SlotListFileTest, SaveCommandAsksBeforeReplacing) {
    ASSERT_TRUE(WriteFile(list, "[Other]\r\na=b\r\n"));
    // Three calls use up three dialog answers but only two replies: the first call is cancelled
    // before any question, the second is told not to replace, the third to go ahead.
    ui.saveFiles = {QString(), list, list};
    ui.answers = {false, true};
    SaveSlotListCommand(ui, slots, appDir, QStringLiteral("保存文件列表"));  // dialog cancelled
    EXPECT_TRUE(ui.questions.isEmpty());
    SaveSlotListCommand(ui, slots, appDir, QStringLiteral("保存文件列表"));
    EXPECT_EQ(ReadFile(list), QByteArray("[Other]\r\na=b\r\n"));
    SaveSlotListCommand(ui, slots, appDir, QStringLiteral("保存文件列表"));
    // Agreeing to replace still keeps foreign sections: [Files] is added behind [Other].
    EXPECT_EQ(ReadFile(list), "[Other]\r\na=b\r\n" + FromScratch({}));
    EXPECT_EQ(ui.questions, QStringList(2, list + QStringLiteral(" 文件已存在，替换吗？")));
    EXPECT_TRUE(ui.messages.isEmpty());
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[0].title, QStringLiteral("保存文件列表"));
    EXPECT_EQ(ui.dialogs[0].folder, appDir);
    EXPECT_EQ(ui.dialogs[0].filter, QStringLiteral("List Files(*.lst)|*.lst"));
    EXPECT_EQ(ui.dialogs[0].fileName, QStringLiteral("File.lst"));
}

TEST_F(SlotListFileTest, SaveCommandGivesANameWithoutExtensionLst) {
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("v1.2")));
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"mylist", "mylist.lst"},
        {"v1.2/mylist", "v1.2/mylist.lst"},  // a dot in a folder name is no extension
        {"mylist.ini", "mylist.ini"},
        {"my.list", "my.list"},
        {"mylist.LST", "mylist.LST"},
    };
    for (const auto& c : cases) {
        // No reply is scripted, because none of the written names exists yet and so nothing should
        // be asked.
        ui.saveFiles = {appDir + QLatin1String(c.typed)};
        SaveSlotListCommand(ui, slots, appDir, QStringLiteral("保存文件列表"));
        EXPECT_EQ(ReadFile(appDir + QLatin1String(c.written)), FromScratch({})) << c.typed;
    }
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("mylist")));
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("mylist.ini.lst")));

    // The question names the file that would be replaced.
    ui.saveFiles = {appDir + QStringLiteral("mylist")};
    // The loop's first case left mylist.lst behind, so typing "mylist" now meets an existing file.
    // Finding just one question also shows that the loop asked none.
    SaveSlotListCommand(ui, slots, appDir, QStringLiteral("保存文件列表"));
    EXPECT_EQ(ui.questions,
              QStringList(appDir + QStringLiteral("mylist.lst 文件已存在，替换吗？")));
}

TEST_F(SlotListFileTest, LoadCommandKeepsTheListWhenCancelled) {
    slots.Fill(1, QStringLiteral("/x.bin"), 1);
    ui.openFiles = {QString()};
    // An empty file name is what a cancelled dialog returns; the result is false and slot 1 stays
    // filled.
    EXPECT_FALSE(LoadSlotListCommand(ui, slots, appDir, QStringLiteral("读取文件列表")));
    EXPECT_EQ(slots.FilledCount(), 1);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, QStringLiteral("读取文件列表"));
    EXPECT_EQ(ui.dialogs[0].fileName, QStringLiteral("File.lst"));
    EXPECT_EQ(ui.dialogs[0].filter, QStringLiteral("List Files(*.lst)|*.lst"));
}

}  // namespace
