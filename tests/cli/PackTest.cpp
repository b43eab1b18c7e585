// orvelctl pack: a set handed over as one folder, and what it refuses.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "Gbk.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "StationLog.h"

namespace {

using fixtures::ReadFile;

// Packs sets with orvelctl and checks the folder that comes out, then the packs that must be
// refused. The helpers put images under the test's folder and save a list naming them by full
// path; a test passes that list to Ctl and reads back what pack made. Names are joined straight
// onto dir, and an image has to be written before a command reads it.
class PackTest : public CliTest {
protected:
    // A list of (slot, image) with the images' full paths, as the window saves it.
    QString List(const QString& name, const std::vector<std::pair<int, QString>>& files) {
        SlotList slots;
        // The 1 is a page count that need not match the image: one.bin has 300 pages and the
        // manifest is expected to give it 2 blocks, so that count has to come from the file.
        for (const auto& [slot, image] : files) slots.Fill(slot, image, 1);
        const QString path = dir + name;
        // EXPECT and not ASSERT, since a fatal gtest check can't be used in a function that
        // returns a value.
        EXPECT_FALSE(SaveSlotList(slots, path).Failed());
        return path;
    }
    QString Image(const QString& relative, int pages) {
        const QString path = dir + relative;
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        EXPECT_TRUE(fixtures::WriteValidImage(path, pages));
        return path;
    }
    // What the folder holds, hidden entries too: a refused pack leaves it as it was.
    QStringList Entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

TEST_F(PackTest, APackedSetIsPlannedFromAnotherFolderWithTheSameFiles) {
    const QString one = Image("a/one.bin", 300);
    const QString two = Image("b/语音.bin", 10);
    const QString list = List("set.lst", {{1, one}, {4, two}, {9, one}});  // one image in two slots

    const CtlRun run = Ctl({"pack", list, "out/set"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString packed = dir + "out/set/";
    EXPECT_EQ(Entries(packed), QStringList({"bin", "manifest.json", "set.lst"}));
    EXPECT_EQ(Entries(packed + "bin"), QStringList({"one.bin", "语音.bin"}));
    EXPECT_EQ(ReadFile(packed + "bin/one.bin"), ReadFile(one));
    const QByteArray listed = ReadFile(packed + "set.lst");
    // Names are GBK in the list, so the UTF-8 literal goes through ToGbk. The line breaks on both
    // sides pin the whole line, and the bare File2= shows that an empty slot keeps its line.
    for (const QByteArray& line : {QByteArray("\r\nFile1=bin/one.bin\r\n"), "\r\nFile4=bin/" + ToGbk("语音.bin") + "\r\n",
                                   QByteArray("\r\nFile9=bin/one.bin\r\n"), QByteArray("\r\nFile2=\r\n")})
        EXPECT_TRUE(listed.contains(line)) << line.toStdString();

    // The manifest: per file its number, name, hash and blocks, and the set as the station logs it.
    const QJsonObject manifest = QJsonDocument::fromJson(ReadFile(packed + "manifest.json")).object();
    const auto sha = [](const QString& path) {
        return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
    };
    // The names are x.bin here, unlike those packed, so equal hashes show that the set's hash does
    // not depend on names.
    const std::vector<ListedFile> files{{1, "x.bin", 300, sha(one)}, {4, "x.bin", 10, sha(two)}, {9, "x.bin", 300, sha(one)}};
    EXPECT_EQ(manifest.value("set").toString(), SetSha256(files));
    const QJsonArray rows = manifest.value("files").toArray();
    ASSERT_EQ(rows.size(), 3);
    // Blocks are 256 pages, rounded up: 300 pages take 2, 10 pages take 1.
    const struct {
        int number;
        const char* image;
        int blocks;
    } expected[] = {{1, "bin/one.bin", 2}, {4, "bin/语音.bin", 1}, {9, "bin/one.bin", 2}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject row = rows[i].toObject();
        EXPECT_EQ(row.value("number").toInt(), expected[i].number);
        EXPECT_EQ(row.value("image").toString(), QString::fromUtf8(expected[i].image));
        EXPECT_EQ(row.value("sha256").toString(), QString::fromLatin1(files[i].sha256));
        EXPECT_EQ(row.value("blocks").toInt(), expected[i].blocks);
    }

    // Handed over: moved elsewhere, with its sources gone, it is the same set.
    ASSERT_TRUE(QDir().rename(dir + "out/set", dir + "moved"));
    // A list still holding one.bin's full path would now fail to plan.
    ASSERT_TRUE(QDir(dir + "a").removeRecursively());
    const CtlRun plan = Ctl({"plan", "moved/set.lst", "--json"});
    EXPECT_EQ(plan.status, 0) << plan.err.toStdString();
    const QJsonObject planned = QJsonDocument::fromJson(plan.out.toUtf8()).object();
    // 2 + 1 + 2: one.bin counts for each slot that names it, though the folder holds it once.
    EXPECT_EQ(planned.value("blocks").toInt(), 5);
    EXPECT_EQ(planned.value("files").toArray()[0].toObject().value("path").toString(), dir + "moved/bin/one.bin");
}

TEST_F(PackTest, ARefusedPackMakesNothing) {
    const QString good = Image("a/good.bin", 2);
    const QString broken = dir + "a/broken.bin";
    ASSERT_TRUE(fixtures::WriteImage(broken, 300, 5, 64));
    // Same file name as good but from another folder, so both would land on bin/good.bin.
    const QString twin = Image("b/good.bin", 3);
    ASSERT_TRUE(QDir(dir).mkpath("full"));
    ASSERT_TRUE(fixtures::WriteFile(dir + "full/.keep", "x"));
    const QString goodList = List("good.lst", {{1, good}});
    const struct {
        const char* name;
        QString list;
        const char* folder;
        QString message;
    } cases[] = {
        {"a folder that is not empty", goodList, "full", "打包失败，文件夹不是空的：" + dir + "full"},
        {"a bad image", List("bad.lst", {{1, good}, {2, broken}}), "out/bad", "发现文件数据异常：" + broken},
        {"two images of one name", List("twins.lst", {{1, good}, {7, twin}}), "out/twins",
         "两个音频文件同名（模块中一个文件名只能有一个文件）：" + good + "、" + twin},
    };
    // Taken after cases is built, because its List calls save bad.lst and twins.lst into dir and
    // those must count as already there.
    const QStringList before = Entries(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun run = Ctl({"pack", c.list, c.folder});
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.err, c.message);
        // The parent folder out must not appear either, so a refusal leaves no half-made path
        // behind.
        EXPECT_EQ(Entries(dir), before);
        EXPECT_EQ(Entries(dir + "full"), QStringList(".keep"));
    }
    // With no folder given it is a usage error, 2, not the 5 of a refused set.
    EXPECT_EQ(Ctl({"pack", goodList}).status, 2);
    // An empty folder is filled.
    ASSERT_TRUE(QDir(dir).mkpath("empty"));
    EXPECT_EQ(Ctl({"pack", goodList, "empty"}).status, 0);
    EXPECT_EQ(Entries(dir + "empty"), QStringList({"bin", "good.lst", "manifest.json"}));
}

}  // namespace
