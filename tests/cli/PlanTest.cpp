// orvelctl plan, and download refusing a set that cannot fit, against orvel-module-sim.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "Gbk.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

class PlanTest : public CliTest {
protected:
    // A list file of sparse images: (slot, pages) each.
    QString List(const QString& name, const std::vector<std::pair<int, int>>& files) {
        SlotList slots;
        for (const auto& [slot, pages] : files) {
            const QString image = dir + QStringLiteral("%1-%2.bin").arg(name).arg(slot);
            EXPECT_TRUE(fixtures::WriteValidImage(image, pages));
            slots.Fill(slot, image, pages);
        }
        const QString path = dir + name + ".lst";
        EXPECT_FALSE(SaveSlotList(slots, path).Failed());
        return path;
    }
    // The module's own file `number` of `pages`, put in its store before it starts.
    void Held(const QString& port, int number, int pages) {
        ASSERT_TRUE(QDir(dir).mkpath("module-" + port));
        ASSERT_TRUE(fixtures::WriteValidImage(
            dir + "module-" + port + QStringLiteral("/%1.bin").arg(number, 3, 10, QLatin1Char('0')), pages));
    }
};

TEST_F(PlanTest, SetsAgainstAnEmptyModule) {
    std::vector<std::pair<int, int>> rounding;  // 51,400 pages: well under 65,024
    for (int slot = 1; slot <= 200; ++slot) rounding.push_back({slot, 257});
    std::vector<std::pair<int, int>> oneOver{{1, 240 * 256 + 1}};  // 241 blocks
    for (int slot = 2; slot <= 15; ++slot) oneOver.push_back({slot, 256});
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> files;
        int status;
        int blocks;
        QString total;
    } cases[] = {
        {"exact", {{3, 253 * 256}, {240, 1}}, 0, 254, "合计：254个存储块，可用254个存储块：可以写入"},
        {"oneover", oneOver, 1, 255, "合计：255个存储块，可用254个存储块：超出1个存储块"},
        {"rounding", rounding, 1, 400, "合计：400个存储块，可用254个存储块：超出146个存储块"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = List(c.name, c.files);
        const CtlRun run = Ctl({"plan", list});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        const QStringList lines = run.out.split('\n');
        // The rows, the total, then the leads.
        ASSERT_GT(lines.size(), static_cast<int>(c.files.size()));
        EXPECT_EQ(lines[static_cast<int>(c.files.size())], c.total);
        const QJsonObject json = QJsonDocument::fromJson(Ctl({"plan", list, "--json"}).out.toUtf8()).object();
        EXPECT_EQ(json.value("blocks").toInt(), c.blocks);
        EXPECT_EQ(json.value("over").toInt(), std::max(0, c.blocks - 254));
        EXPECT_EQ(json.value("exitStatus").toInt(), c.status);
    }
    // The first row of the exact set: number, name, seconds, pages, blocks, then the levels.
    EXPECT_TRUE(Ctl({"plan", dir + "exact.lst"}).out.split('\n').first().startsWith(
        QStringLiteral("3\texact-3.bin\t%1秒\t64768页\t253块\t").arg((64768 * 256 - 64) / 8000.0, 0, 'f', 2)));
    // Each file a page over a block is named with what shortening it frees, and the total.
    const QStringList leads = Ctl({"plan", dir + "rounding.lst"}).out.split('\n').mid(201);
    EXPECT_EQ(leads.first(), "文件序号1超出整块1页：缩短32毫秒可少占1个存储块");
    EXPECT_TRUE(leads.contains("共200个文件只超出整块几页：缩短共6400毫秒可少占200个存储块")) << leads.join('\n').toStdString();
}

// Each file's loudness and peak as the module plays it, the set's median, and marks on a file
// that stands apart or whose peak sits at the ceiling; a short word is measured as one, and a
// tick too short for any loudness shows its peak and stays out of the median.
TEST_F(PlanTest, LoudnessOfEachFileAgainstTheSetsMedian) {
    SlotList slots;
    const struct {
        const char* name;
        int samples;
        double scale;
        bool toCeiling;
    } files[] = {{"a", 16000, 0.3, false},    {"b", 16000, 0.3, false},    {"c", 16000, 0.3, false},
                 {"loud", 16000, 0.9, false}, {"short", 3000, 0.3, false},  {"tick", 600, 0.3, false},
                 {"peaked", 16000, 0.3, true}, {"d", 16000, 0.3, false},   {"e", 16000, 0.3, false}};
    int slot = 0;
    for (const auto& f : files) {
        QByteArray pcm = fixtures::SpeechPcm(f.samples);
        for (int i = 0; i < f.samples; ++i)
            qToLittleEndian<qint16>(static_cast<qint16>(qFromLittleEndian<qint16>(pcm.constData() + 2 * i) * f.scale),
                                    pcm.data() + 2 * i);
        const QString wav = dir + f.name + ".wav";
        ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(pcm)));
        ASSERT_EQ(Ctl(f.toCeiling ? QStringList{"convert", wav, "--peak", "-1"} : QStringList{"convert", wav}).status, 0);
        slots.Fill(++slot, dir + "bin/" + f.name + ".bin", 1);
    }
    const QString list = dir + "levels.lst";
    ASSERT_FALSE(SaveSlotList(slots, list).Failed());
    const QJsonObject json = QJsonDocument::fromJson(Ctl({"plan", list, "--json"}).out.toUtf8()).object();
    const QJsonArray rows = json.value("files").toArray();
    ASSERT_EQ(rows.size(), 9);
    const double median = json.value("medianLufs").toDouble();
    EXPECT_NEAR(rows[0].toObject().value("loudnessLufs").toDouble(), median, 0.1);
    for (int i : {0, 1, 2}) EXPECT_FALSE(rows[i].toObject().value("loudnessMarked").toBool()) << i;
    for (int i : {0, 1, 2, 3, 4, 5}) EXPECT_FALSE(rows[i].toObject().value("peakAtCeiling").toBool()) << i;
    EXPECT_TRUE(rows[3].toObject().value("loudnessMarked").toBool());
    EXPECT_TRUE(rows[4].toObject().value("loudnessShortWord").toBool());
    EXPECT_FALSE(rows[4].toObject().value("loudnessLufs").isNull());
    EXPECT_TRUE(rows[5].toObject().value("loudnessLufs").isNull());
    EXPECT_FALSE(rows[5].toObject().value("peakDbfs").isNull());
    EXPECT_TRUE(rows[6].toObject().value("peakAtCeiling").toBool());
    const QStringList lines = Ctl({"plan", list}).out.split('\n');
    EXPECT_TRUE(lines[3].contains("与中位响度相差")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains("LUFS（短词）")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].contains("过短，无法测量响度")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].contains("峰值处于-1.0dBFS上限")) << lines[6].toStdString();
}

// The module holds file 1 (200 blocks), which the set replaces, and file 9 (1 block), which
// stays: 53 free + 200 replaced = 253 blocks for a set of 254.
TEST_F(PlanTest, AModuleSetOneBlockOverIsPlannedAndRefusedWithNothingWritten) {
    Held("COM1", 1, 200 * 256);
    Held("COM1", 9, 10);
    const QByteArray before1 = Stored("COM1", 1);
    const QString list = List("set", {{1, 250 * 256}, {2, 4 * 256}});
    Module module(folder.path(), "COM1", {"--verbose"});
    ASSERT_TRUE(module.Started());

    CtlRun run = Ctl({"plan", list, "--port", "COM1", "--baud", "230400"});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.split('\n').contains(
        "合计：254个存储块，可用253个存储块（模块剩余53个，加上将被替换的文件的200个）：超出1个存储块"))
        << run.out.toStdString();
    EXPECT_EQ(Ctl({"plan", list}).status, 0);  // an empty module would take it

    run = Ctl({"download", "--list", list, "--port", "COM1", "--baud", "230400"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err.split('\n').first(),
              "下载全部文件失败：存储器空间不足，未写入任何文件：文件列表需要254个存储块，模块可用253个存储块（超出1个）");
    module.Unplug();
    const QByteArray frames = module.Output();
    for (const char* written : {"FILE_DELETE", "FILE_BEGIN", "PAGE_DATA"})
        EXPECT_FALSE(frames.contains(written)) << written;
    EXPECT_EQ(Stored("COM1", 1), before1);
    EXPECT_TRUE(Stored("COM1", 2).isEmpty());
}

// A set handed over: its list names images by paths relative to the list, and orvelctl runs
// in another folder.
TEST_F(PlanTest, RelativePathsInAListAreTakenFromItsFolder) {
    ASSERT_TRUE(QDir(dir).mkpath("set/bin"));
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "set/bin/one.bin", 300));
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "set/two.bin", 10));
    ASSERT_TRUE(fixtures::WriteFile(dir + "set/File.lst", "[Files]\r\nFile1=bin/one.bin\r\nFile4=./two.bin\r\n"));

    const CtlRun run = Ctl({"plan", "set/File.lst", "--json"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray files = QJsonDocument::fromJson(run.out.toUtf8()).object().value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject().value("path").toString(), dir + "set/bin/one.bin");
    EXPECT_EQ(files[1].toObject().value("path").toString(), dir + "set/two.bin");
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object().value("blocks").toInt(), 3);
}

// A list made on Windows: backslashes separate, and a drive's path is named as the list has it.
TEST_F(PlanTest, AListMadeOnWindowsNamesItsFilesAsWritten) {
    ASSERT_TRUE(QDir(dir).mkpath("set/bin"));
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "set/bin/one.bin", 300));
    ASSERT_TRUE(fixtures::WriteFile(dir + "set/File.lst", "[Files]\r\nFile1=bin\\one.bin\r\n"));
    EXPECT_EQ(Ctl({"plan", "set/File.lst"}).status, 0);

    ASSERT_TRUE(fixtures::WriteFile(dir + "set/File.lst",
                                    "[Files]\r\nFile1=bin\\one.bin\r\nFile2=C:\\" + ToGbk("语音") + "\\a.bin\r\n"));
    const CtlRun run = Ctl({"plan", "set/File.lst"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "获取文件信息失败：C:\\语音\\a.bin");
}

}  // namespace
