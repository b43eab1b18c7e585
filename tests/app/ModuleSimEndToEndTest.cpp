// The real window and the real serial port against orvel-module-sim on a pseudo-terminal.
// Runs in real time: detection at 518400 waits out three silent probes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>

#include <QAction>
#include <QTableWidget>

#include "AppDir.h"
#include "AudioFixtures.h"
#include "ScriptedUi.h"
#include "Unit1.h"

namespace {

constexpr int kStartMs = 10000;

class ModuleSimEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override {
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished();
        }
    }
    void SetUpSim(const QStringList& arguments) {
        sim.setProgram(QStringLiteral(ORVEL_MODULE_SIM));
        sim.setArguments(QStringList{QStringLiteral("--folder"), folder.path()} + arguments);
        // Should this test die without tearing down, the simulator goes with it.
        sim.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    }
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
    form.BtnUartSearch->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("518400"));

    form.ComboBaudSetup->setCurrentIndex(0);
    form.BtnBaudSetup->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("115200"));

    form.ComboUartBaud->setCurrentIndex(3);  // forget what we know
    form.BtnUartSearch->click();
    EXPECT_EQ(form.ComboUartBaud->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("通信连接设备成功：已自动匹配通信速率"),
                                        QStringLiteral("通信速率设置成功！"),
                                        QStringLiteral("通信连接设备成功：已自动匹配通信速率")}));

    // A stop signal takes the link away with the module.
    ::kill(static_cast<pid_t>(sim.processId()), SIGTERM);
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
    form.ComboUartBaud->setCurrentIndex(3);
    const QString wav = form.AppDir() + QStringLiteral("wave/问候.wav");
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(40000))));
    const QString image = form.AppDir() + QStringLiteral("bin/问候.bin");
    ui.openFiles = {wav, image};
    form.BtnFileConvert->click();
    form.ListFile->selectRow(4);
    form.FileAddModify->trigger();
    ASSERT_EQ(form.FileSlots().Slot(5).path, image);

    form.FileRapidSingle->trigger();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("快速下载一个文件成功！"));
    const QByteArray sent = fixtures::ReadFile(image);
    EXPECT_EQ(sent.size(), 20224);  // 64 + 20000 bytes in 79 pages
    EXPECT_EQ(fixtures::ReadFile(store + QStringLiteral("/005.bin")), sent);
}

TEST_F(ModuleSimEndToEndTest, LeavesAPortNameThatIsNotItsOwnAlone) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ports")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), Link()));
    SetUpSim({});
    sim.start();
    ASSERT_TRUE(sim.waitForFinished(kStartMs));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_EQ(QFileInfo(Link()).symLinkTarget(), QStringLiteral("/dev/null"));
}

}  // namespace
