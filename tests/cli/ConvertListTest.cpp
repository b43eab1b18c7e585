// orvelctl convert --list --slot: recordings into consecutive slots of a list file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

class ConvertListTest : public CliTest {
protected:
    QString Recording(const QString& name) {
        const QString wav = dir + name;
        EXPECT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(4000))));
        return wav;
    }
    SlotList Slots(const QString& list) {
        SlotList slots;
        EXPECT_FALSE(ReadSlotPaths(slots, list).Failed());
        return slots;
    }
};

TEST_F(ConvertListTest, ARunPastSlot240IsRefusedBeforeAnythingIsWritten) {
    const QString list = dir + "set.lst";
    const CtlRun run = Ctl({"convert", Recording("a.wav"), Recording("b.wav"), Recording("c.wav"),
                            "--list", list, "--slot", "239"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "3个文件从文件序号239起将超出文件序号240，未转换任何文件");
    EXPECT_FALSE(QFile::exists(list));
    EXPECT_TRUE(QDir(dir + "bin").entryList(QDir::Files).isEmpty());
}

// In name order, a bad recording among them leaves its slot as it was; the other slots stay.
TEST_F(ConvertListTest, SortedRunSetsTheSlotsItConverted) {
    const QString list = dir + "set.lst";
    SlotList before;
    before.Fill(1, "/prompts/kept.bin", 0);
    before.Fill(3, "/prompts/old3.bin", 0);
    before.Fill(4, "/prompts/old4.bin", 0);
    ASSERT_FALSE(SaveSlotList(before, list).Failed());
    ASSERT_TRUE(fixtures::WriteFile(dir + "p1b.wav", "not a recording"));
    const CtlRun run = Ctl({"convert", Recording("p10.wav"), dir + "p1b.wav", Recording("P2.wav"),
                            "--sort", "--list", list, "--slot", "3"});
    EXPECT_EQ(run.status, 5) << run.err.toStdString();
    const SlotList after = Slots(list);
    const QString bin = dir + "bin/";
    const QStringList expected = {"/prompts/kept.bin", "", "/prompts/old3.bin", bin + "P2.bin", bin + "p10.bin", ""};
    for (int slot = 1; slot <= expected.size(); ++slot)
        EXPECT_EQ(after.Slot(slot).path, expected[slot - 1]) << slot;
    EXPECT_TRUE(run.err.contains("文件序号4：" + bin + "P2.bin")) << run.err.toStdString();

    // A list that is not there is made, and the run may end at slot 240; a relative --out
    // still gives the list full paths.
    const QString made = dir + "new.lst";
    EXPECT_EQ(Ctl({"convert", dir + "P2.wav", "--out", "out", "--list", made, "--slot", "240"}).status, 0);
    EXPECT_EQ(Slots(made).Slot(240).path, dir + "out/P2.bin");
    EXPECT_TRUE(fixtures::ReadFile(made).contains("File1=\r\n"));  // every key, as the window writes
}

}  // namespace
