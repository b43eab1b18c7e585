// The real window and the real serial port against orvel-module-sim on a pseudo-terminal.
// Runs in real time: detection at 518400 waits out three silent probes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>

#include <QAction>
#include <QTableWidget>

#include "AppDir.h"
#include "AudioFixtures.h"
#include "DeviceFixtures.h"
#include "ScriptedUi.h"
#include "Unit1.h"

namespace {

// Runs orvel-module-sim as a child process and works the program's real window against it through
// a link in a temporary folder. The fixture holds the folder and the process; a test starts the
// simulator first and then builds TForm1 on the same folder, so that the window's port leads to
// it. File choices and answers are queued in ScriptedUi before a click, and the messages are read
// from it afterwards. The last two tests open no window: they start a simulator that has to give
// up by itself and look at its exit status. Each wait on the process is limited to kStartMs
// milliseconds.
constexpr int kStartMs = 10000;

class ModuleSimEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // A test that stops at a failed ASSERT leaves the simulator running. Waiting after the kill
    // makes sure that the process is gone before the members are destroyed and the temporary
    // folder is removed.
    void TearDown() override {
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished();
        }
    }
    // Sets up the process without starting it, so a test that expects an early exit can call
    // start() itself. The test's own arguments follow --folder.
    void SetUpSim(const QStringList& arguments) {
        sim.setProgram(QStringLiteral(ORVEL_MODULE_SIM));
        sim.setArguments(QStringList{QStringLiteral("--folder"), folder.path()} + arguments);
        // Should this test die without tearing down, the simulator goes with it.
        sim.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
    // False when the process does not start, when it prints nothing in time, or when its first
    // line begins differently. readLine() takes that line out of the buffer.
    bool StartSim(const QStringList& extra) {
        SetUpSim(extra);
        sim.start();
        // Its first line says the link is in place.
        return sim.waitForStarted(kStartMs) && sim.waitForReadyRead(kStartMs) &&
               sim.readLine().startsWith("orvel-module-sim:");
    }
    QString Link() const { return folder.filePath(QStringLiteral("ports/COM1")); }

    QTemporaryDir folder;
    QProcess sim;
};

TEST_F(ModuleSimEndToEndTest, TheWindowFindsTheModuleAndSwitchesItsRate) {
    ASSERT_TRUE(StartSim({QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--baud"),
                          QStringLiteral("518400")}));
    ASSERT_TRUE(QFileInfo(Link()).isSymLink());

    ScriptedUi ui;
    TForm1 form(AppDirFrom(folder.path()));  // the real port
    form.SetUi(&ui);
    form.show();
    // The whole search runs inside click(), so the rate can be checked on the next line without
    // waiting.
    form.BtnUartSearch->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("518400"));

    // Entry 0 of this box is 115200. The change must reach the module and also the rate that the
    // window itself uses, which is what the next check reads.
    form.ComboBaudSetup->setCurrentIndex(0);
    form.BtnBaudSetup->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("115200"));

    // The recording test uses the same index for a module at 518400, the rate this one has just
    // left. The second search therefore starts from a wrong rate and has to find 115200.
    form.ComboUartBaud->setCurrentIndex(3);  // forget what we know
    form.BtnUartSearch->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("115200"));
    // Comparing the whole list also catches a message too many.
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("通信连接设备成功：已自动匹配通信速率"),
                                        QStringLiteral("通信速率设置成功！"),
                                        QStringLiteral("通信连接设备成功：已自动匹配通信速率")}));

    // A stop signal takes the link away with the module.
    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
    // The simulator removes the link on its way out, so the link is checked after the process has
    // ended; checking sooner would race with it.
    ASSERT_TRUE(sim.waitForFinished(kStartMs));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(Link()).isSymLink());
}

TEST_F(ModuleSimEndToEndTest, ARecordingArrivesInTheModuleByteForByte) {
    const QString store = folder.filePath(QStringLiteral("module"));
    ASSERT_TRUE(StartSim({QStringLiteral("--baud"), QStringLiteral("518400"), QStringLiteral("--store"), store}));

    ScriptedUi ui;
    TForm1 form(AppDirFrom(folder.path()));
    form.SetUi(&ui);
    form.show();
    // No search is made here: the rate is chosen by hand to match --baud above.
    form.ComboUartBaud->setCurrentIndex(3);
    const QString wav = form.AppDir() + QStringLiteral("wave/问候.wav");
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(40000))));
    const QString image = form.AppDir() + QStringLiteral("bin/问候.bin");
    // Taken in order: the conversion uses the recording, then FileAddModify uses the image made
    // from it.
    ui.openFiles = {wav, image};
    form.BtnFileConvert->click();
    // Table rows count from 0 and slots from 1, so row 4 is slot 5, which the simulator stores as
    // 005.bin.
    form.ListFile->selectRow(4);
    form.FileAddModify->trigger();
    ASSERT_EQ(form.FileSlots().Slot(5).path, image);

    form.FileRapidSingle->trigger();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("快速下载一个文件成功！"));
    const QByteArray sent = fixtures::ReadFile(image);
    // Two samples go into a byte, so 40000 samples give 20000 bytes. With the 64 in front that is
    // 20064, more than 78 pages of 256 (19968), so the image is filled up to 79 pages, or 20224
    // bytes.
    EXPECT_EQ(sent.size(), 20224);  // 64 + 20000 bytes in 79 pages
    EXPECT_EQ(fixtures::ReadFile(store + QStringLiteral("/005.bin")), sent);
}

TEST_F(ModuleSimEndToEndTest, EveryCommandOfTheModulePage) {
    ASSERT_TRUE(StartSim({}));
    ScriptedUi ui;
    TForm1 form(AppDirFrom(folder.path()));
    form.SetUi(&ui);
    form.show();
    // Takes the file number, counted from 1, and reads row number - 1. The item must exist; a slot
    // without a file still has one, with empty text.
    auto cell = [&form](int number, int column) {
        return form.ListUart->item(number - 1, column)->text();
    };

    // Two images into slots 3 and 7 through the file page, then downloaded.
    const QString bin = form.AppDir() + QStringLiteral("bin/");
    ASSERT_TRUE(devicetest::WriteFile(bin + QStringLiteral("你好.bin"),
                                      devicetest::Image(QStringLiteral("你好.bin"), 5000)));
    ASSERT_TRUE(devicetest::WriteFile(bin + QStringLiteral("hello.bin"),
                                      devicetest::Image(QStringLiteral("hello.bin"), 1000)));
    ui.openFiles = {bin + QStringLiteral("你好.bin"), bin + QStringLiteral("hello.bin")};
    form.ListFile->selectRow(2);
    form.FileAddModify->trigger();
    form.ListFile->selectRow(6);
    form.FileAddModify->trigger();
    form.FileDownloadAll->trigger();
    ASSERT_EQ(ui.messages, QStringList{QStringLiteral("下载全部文件成功！")});

    ui.answers = {true};
    form.BtnUartInfo->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口读文件目录成功！"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("你好.bin"));
    // Column 2 counts pages of 256 bytes, with 64 bytes added to the data: 5000 + 64 = 5064 needs
    // 20 pages, and 1000 + 64 = 1064 needs 5, where 1000 alone would fit in 4.
    EXPECT_EQ(cell(3, 2), QStringLiteral("20"));
    EXPECT_EQ(cell(7, 1), QStringLiteral("hello.bin"));
    EXPECT_EQ(cell(7, 2), QStringLiteral("5"));
    EXPECT_EQ(form.LabelUartCount->text(), QStringLiteral("2"));

    form.ListUart->selectRow(2);
    form.ListUartDblClick();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口播放单文件成功！"));

    form.ListUart->selectRow(6);
    form.BtnUartDelete->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口删除文件成功！"));
    // Deleting clears the row and lowers the count at once, with no new reading of the directory.
    // Formatting, further down, leaves the rows as they were.
    EXPECT_EQ(cell(7, 1), QString());
    EXPECT_EQ(form.LabelUartCount->text(), QStringLiteral("1"));

    form.BtnUartMemory->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口读存储信息成功！"));
    EXPECT_EQ(form.LabelUartMemory->text(), QStringLiteral("剩余：253个存储块"));
    EXPECT_EQ(form.LabelUartFile->text(), QStringLiteral("音频文件：1个"));

    form.BtnUartDirFat->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口读索引表成功，请查看\"DirFat.bin\"文件！"));
    // The first 256 bytes are indexed by block and give the file number; from 256 on, the index is
    // the file number and the value its first block. The two checks on file 3 follow it in both
    // directions.
    const QByteArray table = devicetest::ReadFile(form.AppDir() + QStringLiteral("DirFat.bin"));
    ASSERT_EQ(table.size(), 512);
    EXPECT_EQ(static_cast<uint8_t>(table[2]), 3);          // block 2 belongs to file 3
    EXPECT_EQ(static_cast<uint8_t>(table[256 + 2]), 2);    // file 3 begins in block 2
    EXPECT_EQ(static_cast<uint8_t>(table[496]), 1);        // one file
    // Without the cast a signed char would read 253 as -3.
    EXPECT_EQ(static_cast<uint8_t>(table[497]), 253);      // free blocks

    ui.answers = {true};
    form.BtnUartFormat->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口格式化设备成功！"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("你好.bin"));  // until the directory is read again

    ui.answers = {true};
    form.BtnUartInfo->click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("串口读文件目录成功！"));
    EXPECT_EQ(cell(3, 1), QString());
    EXPECT_EQ(form.LabelUartCount->text(), QStringLiteral("0"));
    // One message for each step: download, directory, play, delete, memory, index table, format,
    // and directory again.
    EXPECT_EQ(ui.messages.size(), 8);
    EXPECT_TRUE(form.isEnabled());
}

// The link to /dev/null is there before the simulator starts, so the name COM1 is taken. It must
// exit with status 1 and leave the link's target as it was.
TEST_F(ModuleSimEndToEndTest, LeavesAPortNameThatIsNotItsOwnAlone) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ports")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Link()));
    SetUpSim({});
    sim.start();
    ASSERT_TRUE(sim.waitForFinished(kStartMs));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_EQ(QFileInfo(Link()).symLinkTarget(), QStringLiteral("/dev/null"));
}

TEST_F(ModuleSimEndToEndTest, AUsageErrorIsStatusTwoAndMakesNoLink) {
    // In order: an unknown option, a stray argument, a port name it does not take, a rate it does
    // not take, and an unknown fault.
    const QStringList usageErrors[] = {{QStringLiteral("--bogus")},
                                       {QStringLiteral("extra")},
                                       {QStringLiteral("--port"), QStringLiteral("ttyS0")},
                                       {QStringLiteral("--baud"), QStringLiteral("9600")},
                                       {QStringLiteral("--fault"), QStringLiteral("nonsense")}};
    for (const QStringList& arguments : usageErrors) {
        // The same QProcess serves each round. That works because the ASSERT below lets the loop
        // go on only after the previous run has finished.
        SetUpSim(arguments);
        sim.start();
        ASSERT_TRUE(sim.waitForFinished(kStartMs));
        EXPECT_EQ(sim.exitCode(), 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(Link()));
    }
}

}  // namespace
