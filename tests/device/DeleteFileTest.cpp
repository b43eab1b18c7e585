// Deleting one file from the module: sync, delete, and the row blanked only on success.
#include <gtest/gtest.h>

#include "DeleteFile.h"
#include "DeviceFixtures.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"

namespace delete_file_test {

using devicetest::Bytes;

const QString kCaption = QStringLiteral("串口删除文件");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM1"), 115200}};

// The simulated store and the directory start out alike, with files 3, 5 and 9 in both, so a test
// can check after one Delete what happened to the module and to the row separately.
class DeleteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int number : {3, 5, 9}) {
            ASSERT_TRUE(port.module.Store().Put(number, Bytes(512, 7)));
            directory.Set(number, {QByteArray("f") + QByteArray::number(number), 300});
        }
        // Brings the shown count to 3, the number expected again wherever no listed file goes
        // away.
        directory.Recount();
    }
    CommandOutcome Delete(int number) {
        // The callback keeps the count the command last showed; a shownCount still at -1 means the
        // directory was not shown at all.
        return DeleteFileCommand(ui, uart, directory, number, kCommand,
                                 [this](const Directory& shown) { shownCount = shown.ShownCount(); })
            .outcome;
    }
    // The text must be one that ParseModuleFault accepts, since its result is dereferenced
    // unchecked. The number after the colon picks the command: 7 for the sync, 8 for the delete.
    void Fault(const char* text) { port.module.AddFault(*ParseModuleFault(QLatin1String(text))); }

    SimulatedPort port;
    // Members are built in the order declared, so port has to stay above uart, which is
    // constructed from it.
    Uart uart{port};
    ScriptedUi ui;
    Directory directory;
    int shownCount = -1;
};

TEST_F(DeleteFileTest, SyncThenDeleteThenTheRowIsBlanked) {
    EXPECT_EQ(Delete(5), CommandOutcome::kSuccess);
    // After 55 AA come command, payload length, payload and the sum of those bytes: 08 + 01 + 05 =
    // 0E for slot 5.
    EXPECT_EQ(port.module.ReceivedFrames(),
              (std::vector<Bytes>{{0x55, 0xAA, 0x07, 0x00, 0x07},
                                  {0x55, 0xAA, 0x08, 0x01, 0x05, 0x0E}}));
    EXPECT_FALSE(port.module.Store().Has(5));
    EXPECT_TRUE(directory.Row(5).IsEmpty());
    EXPECT_EQ(directory.Row(5).PagesText(), QString());
    EXPECT_FALSE(directory.Row(3).IsEmpty());
    EXPECT_EQ(directory.FileCount(), 2);
    EXPECT_EQ(shownCount, 2);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(ui.questions.isEmpty());  // no confirmation
}

TEST_F(DeleteFileTest, ARowThatShowsNoFileIsDeletedAllTheSame) {
    // Slot 100 is neither stored nor listed; the request goes out regardless, with 08 + 01 + 64 =
    // 6D as its checksum.
    EXPECT_EQ(Delete(100), CommandOutcome::kSuccess);
    EXPECT_EQ(port.module.ReceivedFrames().back(), (Bytes{0x55, 0xAA, 0x08, 0x01, 100, 0x6D}));
    EXPECT_EQ(directory.ShownCount(), 3);
}

TEST_F(DeleteFileTest, AModuleErrorIsReportedAndTheRowKept) {
    Fault("status:8=6");
    EXPECT_EQ(Delete(5), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("失败：存储器空间不足！")});
    EXPECT_FALSE(directory.Row(5).IsEmpty());
    EXPECT_EQ(shownCount, -1);
    EXPECT_EQ(directory.ShownCount(), 3);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(DeleteFileTest, NoDeleteGoesOutWhenTheSyncIsNotAnswered) {
    Fault("silent:7");
    EXPECT_EQ(Delete(5), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(port.module.ReceivedFrames(), (std::vector<Bytes>{{0x55, 0xAA, 0x07, 0x00, 0x07}}));
    EXPECT_TRUE(port.module.Store().Has(5));
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
    EXPECT_FALSE(directory.Row(5).IsEmpty());
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(DeleteFileTest, ADeleteAnsweredWithAnotherCommandIsACommunicationFailure) {
    Fault("command:8=5");
    EXPECT_EQ(Delete(5), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
    EXPECT_FALSE(directory.Row(5).IsEmpty());
}

TEST_F(DeleteFileTest, NoRowSelectedDoesNothing) {
    EXPECT_EQ(Delete(0), CommandOutcome::kNothing);
    // Number 0 stands for no selection and is turned away before the port is opened.
    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}


}  // namespace delete_file_test
