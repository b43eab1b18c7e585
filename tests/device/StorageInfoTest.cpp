// Reading the module's file count and free blocks.
#include <gtest/gtest.h>

#include "DeviceFixtures.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "StorageInfo.h"

namespace storage_info_test {

using devicetest::Bytes;
using devicetest::Frame;

const QString kCaption = QStringLiteral("串口读存储信息");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM1"), 115200}};

// What the command's callback received. The count tells a callback that did not run from one that
// delivered zeros.
struct Shown {
    int calls = 0;
    StorageInfo info;
};

// Runs the command and returns what its callback stored, or nothing on failure. The callback must
// have run before the command returns, because shown is read straight afterwards.
std::optional<StorageInfo> Read(Ui& ui, Uart& uart, Shown& shown) {
    const CommandOutcome outcome =
        ReadStorageInfoCommand(ui, uart, kCommand, [&shown](const StorageInfo& info) {
            ++shown.calls;
            shown.info = info;
        }).outcome;
    if (outcome != CommandOutcome::kSuccess) return std::nullopt;
    return shown.info;
}

TEST(StorageInfoTest, Payload03FE) {
    devicetest::AnsweringPort port;
    // The first payload byte is the number of files (3), the second the number of free blocks
    // (0xFE = 254).
    port.answers = {Frame(CMD_STORAGE_INFO, {0x03, 0xFE})};
    Uart uart(port);
    ScriptedUi ui;
    Shown shown;
    const std::optional<StorageInfo> info = Read(ui, uart, shown);
    ASSERT_TRUE(info);
    // A request without payload: length 0, and the checksum is just the command byte, 2 + 0 = 2.
    EXPECT_EQ(port.written, (Bytes{0x55, 0xAA, 0x02, 0x00, 0x02}));
    EXPECT_EQ(FreeBlocksText(*info), QStringLiteral("剩余：254个存储块"));
    EXPECT_EQ(FileCountText(*info), QStringLiteral("音频文件：3个"));
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(shown.info.fileCount, 3);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    EXPECT_FALSE(port.IsOpen());
}

TEST(StorageInfoTest, TheSimulatedModuleCountsItsFilesAndBlocks) {
    SimulatedPort port;
    // One byte over 65536 spills into a second block.
    ASSERT_TRUE(port.module.Store().Put(1, Bytes(65536 + 1, 0)));  // two blocks
    ASSERT_TRUE(port.module.Store().Put(2, Bytes(10, 0)));
    Uart uart(port);
    ScriptedUi ui;
    Shown shown;
    const std::optional<StorageInfo> info = Read(ui, uart, shown);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileCount, 2);
    // The files take 2 + 1 = 3 blocks; the 10-byte file still costs a whole one.
    EXPECT_EQ(info->freeBlocks, 251);
}

TEST(StorageInfoTest, AnythingButAWholeSevenByteAnswerIsAFailure) {
    // A whole answer is 2 start bytes, command, length, 2 payload bytes and checksum, seven in
    // all. Each fault spoils one aspect of it, and the callback must then not run.
    for (const char* fault : {"length:2", "command:2=3", "checksum:2", "silent"}) {
        SCOPED_TRACE(fault);
        SimulatedPort port;
        port.module.AddFault(*ParseModuleFault(QLatin1String(fault)));
        Uart uart(port);
        ScriptedUi ui;
        Shown shown;
        EXPECT_FALSE(Read(ui, uart, shown));
        EXPECT_EQ(shown.calls, 0);
        EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
        EXPECT_FALSE(port.IsOpen());
    }
}


}  // namespace storage_info_test
