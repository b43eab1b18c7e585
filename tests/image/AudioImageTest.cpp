/*
 * Exercises audio images from the bytes of their header up to the slot commands that use them. An
 * image is a 64-byte header, then 4-bit codes packed two to a byte, then zeros up to a multiple of
 * 256 bytes. The header test works in memory, while the others write files under bin/ of the
 * fixture's folder and hand their paths to the checker or to the slot commands. Where a command
 * talks to the user, the test queues the replies in the scripted UI before the call and compares
 * the recorded dialogs, messages and questions afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include "AppDirFixture.h"
#include "AudioFixtures.h"
#include "FileFaults.h"
#include "AudioImage.h"
#include "ImageWriter.h"
#include "ScriptedUi.h"
#include "SlotList.h"

namespace {

using namespace fixtures;

class AudioImageTest : public AppDirFixture {
protected:
    AudioImageTest() : AppDirFixture({QStringLiteral("bin")}) {}
    // The parts are joined with no separator between them, so appDir has to end in a slash.
    QString Path(const QString& name) const { return appDir + QStringLiteral("bin/") + name; }

    // gtest builds a new fixture object for each test, so queued replies and recorded dialogs do
    // not carry over from one test to the next.
    ScriptedUi ui;
};

TEST(AudioImageHeaderTest, WritesAndReadsTheHeader) {
    const QByteArray bytes = AudioImageHeader::ForImage(QStringLiteral("hello.bin"), 25000).Write();
    ASSERT_EQ(bytes.size(), 64);
    EXPECT_EQ(bytes[0], 9);
    // The name field is 60 bytes from offset 1: 9 characters here and 51 zeros of padding.
    EXPECT_EQ(bytes.mid(1, 60), QByteArray("hello.bin") + QByteArray(51, '\0'));
    // The length takes the last three header bytes, highest byte first: 25000 is 0x0061A8.
    EXPECT_EQ(bytes.mid(61), QByteArray::fromHex("0061A8"));
    const AudioImageHeader read = AudioImageHeader::Read(bytes.constData());
    EXPECT_EQ(read.NameLength, 9);
    EXPECT_EQ(read.ImageName, QByteArray("hello.bin"));
    EXPECT_EQ(read.DataLength, 25000u);
    // The size is 64 plus the data length, rounded up to a multiple of 256. 64 + 64 = 128 gives
    // 256, 192 + 64 fills one page exactly, and 193 + 64 = 257 needs a second page.
    EXPECT_EQ(ExpectedImageSize(64), 256);
    EXPECT_EQ(ExpectedImageSize(192), 256);
    EXPECT_EQ(ExpectedImageSize(193), 512);
    // 16776896 + 64 = 16776960, which is 65535 pages of 256 bytes. One more data byte would round
    // up to 16777216, or 2^24, and 0 is returned for a size that does not fit.
    EXPECT_EQ(ExpectedImageSize(16776896), 16776960);
    EXPECT_EQ(ExpectedImageSize(16776897), 0);  // 24 bits wide
}

// Header, codes two a byte and fill to the page: the checker takes what the writer writes.
TEST_F(AudioImageTest, WritesImagesThatPassTheCheck) {
    struct Case { size_t bytes; int size; };
    // The lengths sit on both sides of the page limits: 64 + 192 = 256 and 64 + 448 = 512 fill
    // their pages exactly, and one byte more adds a page.
    const Case cases[] = {{1, 256}, {192, 256}, {193, 512}, {448, 512}, {449, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> codes(2 * c.bytes);
        // The codes count from 0 to 15 and start again, so neighbours differ and a swapped pair
        // would show.
        for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint8_t>(i % 16);
        QSaveFile file(Path("w.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteAudioImage(file, codes, QStringLiteral("w.bin")));
        // QSaveFile puts the content under its final name at commit, so the check below has to
        // come after it.
        ASSERT_TRUE(file.commit());
        const AudioImageCheck check = CheckAudioImage(Path("w.bin"));
        EXPECT_EQ(check.result, ImageCheck::Valid);
        EXPECT_EQ(check.size, c.size);
        EXPECT_EQ(check.header.DataLength, c.bytes);
        QFile written(Path("w.bin"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // Starting from zeros makes the bytes the loop below leaves alone the expected fill. For
        // one data byte that is 191 zeros after it.
        QByteArray data(c.size - 64, '\0');
        // The first code of a pair goes into the low four bits and the second into the high four:
        // codes 0 and 1 make 0x10, codes 2 and 3 make 0x32.
        for (size_t k = 0; k < c.bytes; ++k) data[static_cast<int>(k)] = static_cast<char>(codes[2 * k] | codes[2 * k + 1] << 4);
        EXPECT_EQ(bytes.mid(64), data);
    }
}

TEST_F(AudioImageTest, ChecksSizeAndHeader) {
    struct Case { const char* what; qint64 size; int nameLength; uint32_t dataLength; ImageCheck result; int pages; };
    // A valid file has to be exactly the rounded size, so 257 bytes fail although 64 + 193 is 257,
    // because 512 is expected. The last case guards against arithmetic cut to 24 bits: 64 +
    // 16777215 rounds up to 16777472, whose low 24 bits are 256, the very size of the file.
    const Case cases[] = {
        {"one page", 256, 5, 64, ImageCheck::Valid, 1},
        {"255 bytes", 255, 5, 64, ImageCheck::Invalid, 0},
        {"257 bytes", 257, 5, 193, ImageCheck::Invalid, 0},
        {"size not what DataLength says", 512, 5, 64, ImageCheck::Invalid, 0},
        {"NameLength 0", 256, 0, 64, ImageCheck::Invalid, 0},
        {"NameLength 60", 256, 60, 64, ImageCheck::Valid, 1},
        {"NameLength 61", 256, 61, 64, ImageCheck::Invalid, 0},
        {"largest", 16776960, 5, 16776896, ImageCheck::Valid, 65535},
        {"2^24 bytes", 16777216, 5, 16777152, ImageCheck::Invalid, 0},
        {"2^24 bytes, DataLength wrapping to 0", 16777216, 5, 16776960, ImageCheck::Invalid, 0},
        {"one page claiming 16 MiB of data", 256, 5, 16777215, ImageCheck::Invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteImage(Path("x.bin"), c.size, c.nameLength, c.dataLength));
        const AudioImageCheck check = CheckAudioImage(Path("x.bin"));
        EXPECT_EQ(check.result, c.result);
        EXPECT_EQ(check.pages, c.pages);
    }
    EXPECT_EQ(CheckAudioImage(Path("missing.bin")).result, ImageCheck::OpenFailed);
    // Something that exists but is not a regular file, such as a folder, a pipe or a device, is
    // reported as not opened and not as an invalid image.
    EXPECT_EQ(CheckAudioImage(appDir + QStringLiteral("bin")).result, ImageCheck::OpenFailed);
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test here.
    ASSERT_TRUE(MakePipe(Path("pipe.bin")));
    EXPECT_EQ(CheckAudioImage(Path("pipe.bin")).result, ImageCheck::OpenFailed);  // no wait
    EXPECT_EQ(CheckAudioImage(QStringLiteral("/dev/zero")).result, ImageCheck::OpenFailed);
}

TEST_F(AudioImageTest, AssignsOnlyValidImagesAndSaysWhy) {
    SlotList slots;
    ASSERT_TRUE(WriteValidImage(Path("good.bin"), 3));
    // A name length of 61 is one more than the field holds, while the size and data length agree
    // with each other.
    ASSERT_TRUE(WriteImage(Path("bad.bin"), 256, 61, 64));
    EXPECT_TRUE(AssignImageToSlot(slots, 5, Path("good.bin")).GoesOn());
    EXPECT_EQ(slots.Slot(5).path, Path("good.bin"));
    EXPECT_EQ(slots.Slot(5).pages, 3);

    // gone.bin is not created, so the pairs cover a damaged image and a missing one, each with its
    // own message followed by the path.
    for (const auto& [name, text] : {std::pair{"bad.bin", "发现文件数据异常："}, {"gone.bin", "获取文件信息失败："}}) {
        // The refused files are aimed at slot 5, which already holds good.bin, so that a slot
        // cleared or overwritten too early would be noticed.
        const CommandResult refused = AssignImageToSlot(slots, 5, Path(name));
        EXPECT_EQ(refused.outcome, CommandOutcome::kFileFailure) << name;
        EXPECT_EQ(refused.text, QString::fromUtf8(text) + Path(name));
    }
    EXPECT_EQ(slots.Slot(5).path, Path("good.bin"));  // unchanged by the failures

    // 65535 pages is the largest image the check accepts, and the page count has to reach the slot
    // whole.
    ASSERT_TRUE(WriteValidImage(Path("big.bin"), 65535));
    EXPECT_TRUE(AssignImageToSlot(slots, 5, Path("big.bin")).GoesOn());
    EXPECT_EQ(slots.Slot(5).pages, 65535);
    EXPECT_TRUE(AssignImageToSlot(slots, 3, Path("good.bin")).GoesOn());
    EXPECT_TRUE(AssignImageToSlot(slots, 7, Path("good.bin")).GoesOn());
    // Slot 5 was assigned twice but counts once, and good.bin counts in both slot 3 and slot 7.
    EXPECT_EQ(slots.FilledCount(), 3);
}

TEST_F(AudioImageTest, AddCommandTitlesTheDialogWithTheSlot) {
    SlotList slots;
    ASSERT_TRUE(WriteValidImage(Path("a.bin"), 1));
    // One reply for each of the three calls below: a valid image, a cancelled dialog, and a file
    // that was not written.
    ui.openFiles = {Path("a.bin"), QString(), Path("b.bin")};
    EXPECT_TRUE(AddOrModifySlotCommand(ui, slots, appDir, 12, QStringLiteral("新增或修改文件")));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, QStringLiteral("新增或修改文件：文件序号12"));
    EXPECT_EQ(ui.dialogs[0].folder, appDir + QStringLiteral("bin"));
    EXPECT_EQ(ui.dialogs[0].filter, QStringLiteral("Binary Files(*.bin)|*.bin"));
    EXPECT_EQ(ui.dialogs[0].fileName, QString());
    EXPECT_EQ(slots.Slot(12).path, Path("a.bin"));

    EXPECT_FALSE(AddOrModifySlotCommand(ui, slots, appDir, 12, QStringLiteral("x")));  // cancelled
    EXPECT_FALSE(AddOrModifySlotCommand(ui, slots, appDir, 12, QStringLiteral("x")));
    // The cancelled call and the failed one both return false, but the list holds a single
    // message, so cancelling says nothing to the user.
    EXPECT_EQ(ui.messages, QStringList(QStringLiteral("获取文件信息失败：") + Path("b.bin")));
    EXPECT_EQ(slots.Slot(12).path, Path("a.bin"));
}

TEST_F(AudioImageTest, CommandsWithoutASelectionDoNothing) {
    SlotList slots;
    slots.Fill(1, QStringLiteral("/a.bin"), 1);
    // Slot number 0 means that nothing is selected. The command has to return before it opens a
    // dialog, as the empty dialog list below confirms.
    EXPECT_FALSE(AddOrModifySlotCommand(ui, slots, appDir, 0, QStringLiteral("x")));
    EXPECT_FALSE(DeleteSingleSlotCommand(slots, 0));
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(slots.FilledCount(), 1);
}

TEST_F(AudioImageTest, DeletingLeavesTheFilesAlone) {
    SlotList slots;
    ASSERT_TRUE(WriteValidImage(Path("a.bin"), 1));
    slots.Fill(1, Path("a.bin"), 1);
    // Both slots name the same file, so clearing slot 1 must leave slot 2 filled.
    slots.Fill(2, Path("a.bin"), 1);
    EXPECT_TRUE(DeleteSingleSlotCommand(slots, 1));
    EXPECT_TRUE(slots.Slot(1).IsEmpty());
    EXPECT_EQ(slots.Slot(1).pages, 0);
    EXPECT_EQ(slots.FilledCount(), 1);

    // One reply for each delete-all call: the first declines and the slot stays, the other two
    // agree.
    ui.answers = {false, true, true};
    EXPECT_FALSE(DeleteAllSlotsCommand(ui, slots));
    EXPECT_EQ(slots.FilledCount(), 1);
    EXPECT_TRUE(DeleteAllSlotsCommand(ui, slots));
    EXPECT_EQ(slots.FilledCount(), 0);
    EXPECT_TRUE(DeleteAllSlotsCommand(ui, slots));  // asks even when already empty
    // This constructor makes a list of three equal strings, one for each call, the declined one
    // included.
    EXPECT_EQ(ui.questions, QStringList(3, QStringLiteral("确定要删除音频文件列表中的所有文件吗？")));
    EXPECT_TRUE(QFile::exists(Path("a.bin")));
}

}  // namespace
