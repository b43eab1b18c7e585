// A port that cannot be opened, for every command that talks to the module: each says so after
// its caption, sends nothing, starts no progress and leaves what it would change as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "BaudCommand.h"
#include "Captions.h"
#include "DeleteFile.h"
#include "DeviceFixtures.h"
#include "Directory.h"
#include "Download.h"
#include "Format.h"
#include "IndexTable.h"
#include "Playback.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "SlotList.h"
#include "StorageInfo.h"
#include "Verify.h"

namespace {

const QString kPortName = QStringLiteral("COM16");
const PortSettings kPort{kPortName, 115200};

// What the commands could change: a filled directory, an image in slot 1, an older index
// table. The port refuses to open; every question is answered OK.
struct World {
    World() {
        // With every slot filled, a command that cleared or re-read the directory too early would
        // show up as a lower count at the end of the test.
        for (int number = 1; number <= kSlotCount; ++number)
            directory.Set(number, {QByteArray("old"), 1000});
        directory.Recount();
        image = folder.filePath(QStringLiteral("one.bin"));
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(devicetest::WriteFile(image, devicetest::Image(QStringLiteral("one.bin"), 100)));
        // The download and verify commands need a filled slot; with an empty list they might have
        // no reason to open the port at all.
        slots.Fill(1, image, 1);
        indexPath = folder.filePath(QStringLiteral("DirFat.bin"));
        EXPECT_TRUE(devicetest::WriteFile(indexPath, older));
        // File 5 is the one the delete case names, and the test looks for it again after each
        // command.
        EXPECT_TRUE(port.module.Store().Put(5, devicetest::Bytes(300, 1)));
        port.failOpen = true;
        ui.answers = {true, true};
    }

    QTemporaryDir folder;
    QString image;
    QString indexPath;
    const QByteArray older = QByteArray(512, 'o');
    SlotList slots;
    Directory directory;
    SimulatedPort port;
    // Built from port, so port has to be declared before it.
    Uart uart{port};
    ScriptedUi ui;
    int shown = 0;  // calls of a command's callback that puts results on screen
};

// One command under test. The caption is spelled out as text, so the comparison also pins the
// wording behind the Caption constants and the captions that the single-file play and verify
// commands supply themselves.
struct Case {
    const char* caption;
    std::function<CommandResult(World&)> run;
};

TEST(PortFailureTest, EveryModuleCommandReportsThePortAndChangesNothing) {
    // Makes a callback that takes whatever arguments a command hands over and just counts the
    // call, so one helper fits the different result types. It keeps a reference to the World,
    // which outlives the run.
    const auto count = [](World& w) { return [&w](const auto&...) { ++w.shown; }; };
    const Case cases[] = {
        {"通信连接设备",
         [&](World& w) { return DetectBaudCommand(w.ui, w.uart, {Caption::kBtnUartSearch, kPort}, count(w)); }},
        {"通信速率设置",
         [&](World& w) { return SetBaudCommand(w.ui, w.uart, {Caption::kBtnBaudSetup, kPort}, 3, count(w)); }},
        {"下载一个文件",
         [](World& w) {
             return DownloadSingleCommand(w.ui, w.uart, w.slots, 1,
                                          {Caption::kFileDownloadSingle, kPort, DownloadMode::kNormal});
         }},
        {"快速下载全部文件",
         [](World& w) {
             return DownloadAllCommand(w.ui, w.uart, w.slots,
                                       {Caption::kFileRapidAll, kPort, DownloadMode::kRapid});
         }},
        {"串口读文件目录",
         [&](World& w) {
             return ReadDirectoryCommand(w.ui, w.uart, w.directory, {Caption::kBtnUartInfo, kPort}, count(w));
         }},
        {"串口删除文件",
         [&](World& w) {
             return DeleteFileCommand(w.ui, w.uart, w.directory, 5, {Caption::kBtnUartDelete, kPort}, count(w));
         }},
        {"串口格式化设备", [](World& w) { return FormatCommand(w.ui, w.uart, {Caption::kBtnUartFormat, kPort}); }},
        {"串口播放多文件",
         [](World& w) {
             return PlayCommand(w.ui, w.uart, SingleFilePlay(1, 0), {Caption::kBtnUartPlay, kPort});
         }},
        {"串口播放单文件", [](World& w) { return PlaySingleFileCommand(w.ui, w.uart, 7, 0, kPort); }},
        {"串口读存储信息",
         [&](World& w) {
             return ReadStorageInfoCommand(w.ui, w.uart, {Caption::kBtnUartMemory, kPort}, count(w));
         }},
        {"串口读索引表",
         [](World& w) {
             // The path names an existing file, so opening it for writing before the port is open
             // would already destroy the older table.
             return DumpIndexTableCommand(w.ui, w.uart, w.indexPath, {Caption::kBtnUartDirFat, kPort});
         }},
        {"校验模块文件", [](World& w) { return VerifyDownloadCommand(w.ui, w.uart, w.slots, kPort); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // A new World for each case, so that messages, counts and files left by one command cannot
        // hide or cause a failure in the next.
        World w;
        const CommandResult result = c.run(w);
        // The port name comes from the settings passed to the command; the simulated port itself
        // is never opened.
        const QString message = QString::fromUtf8(c.caption) + QStringLiteral("失败：无法访问计算机串口COM16");
        EXPECT_EQ(result.outcome, CommandOutcome::kPortFailure);
        EXPECT_EQ(result.text, message);
        // Comparing the whole list also rules out a second message, such as a communication
        // failure reported on top of the port failure.
        EXPECT_EQ(w.ui.messages, QStringList{message});
        EXPECT_TRUE(w.port.written.empty());
        EXPECT_FALSE(w.port.IsOpen());
        EXPECT_TRUE(w.ui.events.isEmpty());  // no progress, the window never disabled
        EXPECT_EQ(w.shown, 0);
        // Both counts are compared because they are separate: the files held and the files on show
        // must each stay complete.
        EXPECT_EQ(w.directory.FileCount(), kSlotCount);
        EXPECT_EQ(w.directory.ShownCount(), kSlotCount);
        // Byte for byte the old content, so the dump neither truncated nor replaced the file.
        EXPECT_EQ(devicetest::ReadFile(w.indexPath), w.older);
        EXPECT_TRUE(w.port.module.Store().Has(5));
    }
}

}  // namespace
