// Reading the written files' directory entries back and comparing them with the images.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DeviceFixtures.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "SlotList.h"
#include "Verify.h"

namespace verify_test {

using devicetest::Bytes;

const QString kCaption = QStringLiteral("校验模块文件");

// Holds both sides of the comparison: image files on disk listed in slots, and the files stored in
// the simulated module. Put fills the two alike, while Put with stored set to false, followed or
// not by Store, makes them differ.
class VerifyTest : public ::testing::Test {
protected:
    // An image file in slot `slot`, and the same bytes as the module's file of that number
    // unless `stored` says otherwise.
    QString Put(int slot, const QString& name, uint32_t dataLength, bool stored = true) {
        const QByteArray image = devicetest::Image(name, dataLength);
        const QString path = folder.filePath(QStringLiteral("%1.bin").arg(slot));
        EXPECT_TRUE(devicetest::WriteFile(path, image));
        // The slot keeps the path, so a test can change the file afterwards and the command meets
        // the changed one.
        slots.Fill(slot, path, PageCount(image.size()));
        if (stored) {
            EXPECT_TRUE(port.module.Store().Put(slot, Bytes(image.begin(), image.end())));
        }
        return path;
    }
    // Puts a file into the module alone, either under a number no slot uses or as a differing
    // partner for a slot filled with stored set to false.
    void Store(int number, const QString& name, uint32_t dataLength) {
        const QByteArray image = devicetest::Image(name, dataLength);
        ASSERT_TRUE(port.module.Store().Put(number, Bytes(image.begin(), image.end())));
    }
    // Runs the command and checks what holds for every outcome: the result text is the shown
    // messages joined by line breaks, and the port is closed again.
    CommandOutcome Verify() {
        const CommandResult result = VerifyDownloadCommand(ui, uart, slots, {QStringLiteral("COM1"), 115200});
        EXPECT_EQ(result.text, ui.messages.join(QLatin1Char('\n')));
        EXPECT_FALSE(port.IsOpen());
        return result.outcome;
    }
    // The file numbers asked for, in order.
    std::vector<int> Asked() const {
        // Reads the numbers from the frames the module received. Byte 2 is the command, after the
        // two start bytes; byte 4 is the first payload byte, after the length.
        std::vector<int> numbers;
        for (const Bytes& frame : port.module.ReceivedFrames()) {
            EXPECT_EQ(frame[2], CMD_READ_DIR);
            numbers.push_back(frame[4]);
        }
        return numbers;
    }

    QTemporaryDir folder;
    SlotList slots;
    SimulatedPort port;
    Uart uart{port};
    ScriptedUi ui;
};

TEST_F(VerifyTest, OnlyTheFilledSlotsAreAskedAndAllAgree) {
    Put(2, QStringLiteral("你好.bin"), 1000);
    // The highest slot number together with an image that has no audio data, the two edges in one
    // file.
    Put(240, QStringLiteral("z.bin"), 0);
    Store(3, QStringLiteral("other.bin"), 10);  // in the module but in no slot: not asked
    EXPECT_EQ(Verify(), CommandOutcome::kSuccess);
    EXPECT_EQ(Asked(), (std::vector<int>{2, 240}));
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功：模块内的文件名和数据长度与音频文件一致")});
}

TEST_F(VerifyTest, EachDifferenceIsNamedInSlotOrder) {
    // Slot 1 agrees and therefore adds no message.
    Put(1, QStringLiteral("same.bin"), 100);
    Put(4, QStringLiteral("gone.bin"), 100, false);
    Put(7, QStringLiteral("语音.bin"), 100, false);
    // Name and length both differ (100 against 101), so this one slot yields two messages, the
    // name first.
    Store(7, QStringLiteral("别的.bin"), 101);
    Put(9, QStringLiteral("long.bin"), 300, false);
    Store(9, QStringLiteral("long.bin"), 299);
    EXPECT_EQ(Verify(), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(ui.messages,
              (QStringList{kCaption + QStringLiteral("失败：文件序号4在模块内没有文件"),
                           kCaption + QStringLiteral("失败：文件序号7的文件名不一致（音频文件：语音.bin，模块：别的.bin）"),
                           kCaption + QStringLiteral("失败：文件序号7的数据长度不一致（音频文件：100，模块：101）"),
                           kCaption + QStringLiteral("失败：文件序号9的数据长度不一致（音频文件：300，模块：299）")}));
}

TEST_F(VerifyTest, AnImageThatIsNoLongerValidIsAFileFailureAndTheOthersAreStillCompared) {
    Put(1, QStringLiteral("gone.bin"), 100, false);
    const QString broken = Put(2, QStringLiteral("cut.bin"), 1000);
    // Cut after the slot was filled, so the list still names the file but its content is no longer
    // a valid image.
    ASSERT_TRUE(QFile::resize(broken, 256));
    Put(3, QStringLiteral("fine.bin"), 100);
    // Slot 1 alone would make this a device failure; the broken image in slot 2 outranks it. The
    // messages still follow slot order.
    EXPECT_EQ(Verify(), CommandOutcome::kFileFailure);
    EXPECT_EQ(Asked(), (std::vector<int>{1, 3}));  // the broken image is not asked for
    EXPECT_EQ(ui.messages, (QStringList{kCaption + QStringLiteral("失败：文件序号1在模块内没有文件"),
                                        kCaption + QStringLiteral("失败：音频文件错误") + broken}));
}

TEST_F(VerifyTest, ACommunicationFailureEndsTheRunWithThatAlone) {
    Put(1, QStringLiteral("gone.bin"), 100, false);
    Put(2, QStringLiteral("b.bin"), 100);
    Put(3, QStringLiteral("c.bin"), 100);
    // The module goes silent at the second request, so slot 1 has already been answered and slot 3
    // is not reached.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("silent@2")));
    EXPECT_EQ(Verify(), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(Asked(), (std::vector<int>{1, 2}));
    // The missing file 1 was found before the silence, yet it is not reported: an incomplete run
    // shows the communication failure only.
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
}

}  // namespace verify_test
