// The window against orvel-module-sim on a pseudo-terminal, one fault at a time: each case ends
// with its exact message, the window enabled, the port closed and the window still answering.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cctype>
#include <csignal>
#include <functional>
#include <sys/prctl.h>

#include "AppDir.h"
#include "DeviceFixtures.h"
#include "ScriptedUi.h"
#include "Unit1.h"

namespace {

// Bounds each wait on the simulator process: its start, its first output and its exit.
constexpr int kWaitMs = 10000;

struct FaultCase {
    const char* what;
    QStringList faults;              // for orvel-module-sim, one --fault each
    // Starts the command under test, after setting whatever answers or choices it needs.
    std::function<void(TForm1&, ScriptedUi&)> act;
    QString message;
};

const auto download = [](TForm1& f, ScriptedUi&) { f.FileDownloadSingle->trigger(); };
const auto rapid = [](TForm1& f, ScriptedUi&) { f.FileRapidSingle->trigger(); };
// Reading the directory asks for confirmation first; without the scripted yes no command would
// reach the simulator.
const auto directory = [](TForm1& f, ScriptedUi& ui) {
    ui.answers = {true};
    f.BtnUartInfo->click();
};
const auto remove = [](TForm1& f, ScriptedUi&) { f.BtnUartDelete->click(); };
const auto detect = [](TForm1& f, ScriptedUi&) { f.BtnUartSearch->click(); };
const auto switchRate = [](TForm1& f, ScriptedUi&) {
    f.ComboBaudSetup->setCurrentIndex(1);
    f.BtnBaudSetup->click();
};
// Pieces of the expected messages, joined with + in the table. They must stay above kCases:
// globals of one source file are initialised in the order they are written, and the table copies
// their text.
const QString single = QStringLiteral("下载一个文件");
const QString fileError = QStringLiteral("失败：文件异常！");
const QString noSpace = QStringLiteral("失败：存储器空间不足！");
const QString storageError = QStringLiteral("失败：存储器访问异常！");
const QString comm = QStringLiteral("通信失败！");
const QString ok = QStringLiteral("成功！");
// Delays count in steps of 100 ms: delay:7=8 answers after 800 ms, inside the 1000 ms limit, and
// delay:7=12 after 1200 ms, outside it. "delete 2" runs a download because a download also sends a
// delete before its begin.
const FaultCase kCases[] = {
    {"gone mid-download", {"disconnect@6"}, download, single + comm},
    {"gone mid-directory", {"disconnect@50"}, directory, QStringLiteral("串口读文件目录") + comm},
    {"a flood instead of a page answer", {"flood@5=200000"}, download, single + comm},
    {"a flood while probing", {"flood=200000"}, detect,
     QStringLiteral("通信连接设备失败：请检查模块是否正确连接到计算机串口COM1")},
    {"begin 1", {"status:5=1"}, download, single + fileError},
    {"begin 2", {"status:5=2"}, rapid, QStringLiteral("快速下载一个文件") + noSpace},
    {"begin 3", {"status:5=3"}, download, single + storageError},
    {"page 1", {"status:6@7=1"}, download, single + fileError},
    {"page 2", {"status:6=2"}, download, single + noSpace},
    {"rapid block 3", {"status:14=3"}, rapid, QStringLiteral("快速下载一个文件") + storageError},
    {"delete 1", {"status:8=1"}, remove, QStringLiteral("串口删除文件") + fileError},
    {"delete 2", {"status:8=2"}, download, single + noSpace},
    {"delete 3", {"status:8=3"}, remove, QStringLiteral("串口删除文件") + storageError},
    // Answers 200 ms inside and outside each kind of first-byte limit.
    {"sync inside 1000 ms", {"delay:7=8"}, download, single + ok},
    {"sync outside 1000 ms", {"delay:7=12"}, download, single + comm},
    {"directory inside 1000 ms", {"delay:4@240=8"}, directory, QStringLiteral("串口读文件目录") + ok},
    {"directory outside 1000 ms", {"delay:4@240=12"}, directory, QStringLiteral("串口读文件目录") + comm},
    {"page inside 2500 ms", {"delay:6=23"}, download, single + ok},
    {"begin outside 2500 ms", {"delay:5=27"}, download, single + comm},
    {"probe inside 500 ms", {"delay:1=3"}, detect, QStringLiteral("通信连接设备成功：已自动匹配通信速率")},
    {"probe outside 500 ms", {"delay:1=7"}, detect,
     QStringLiteral("通信连接设备失败：请检查模块是否正确连接到计算机串口COM1")},
    {"switch never confirmed", {"silent:1"}, switchRate, QStringLiteral("通信速率设置") + comm},
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

// One case each, so that CTest runs them side by side.
class FaultMatrixTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrixTest, EndsCleanly) {
    const FaultCase& c = GetParam();
    // Destruction runs in reverse order, so the simulator goes first, then the window, then the ui
    // it points to, and last the folder they work in. Keep these declarations in this order.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedUi ui;
    TForm1 form(AppDirFrom(folder.path()));  // the real port
    form.SetUi(&ui);
    form.show();
    // A three-page image in slot 1: sync, delete, begin, then frames 4..9 carry its pages.
    const QString image = form.AppDir() + QStringLiteral("bin/t.bin");
    // 700 bytes of sound and a 64-byte header make 764, which needs three pages of 256; Fill below
    // is told the same 3.
    ASSERT_TRUE(devicetest::WriteFile(image, devicetest::Image(QStringLiteral("t.bin"), 700)));
    form.FileSlots().Fill(1, image, 3);
    form.ListFile->selectRow(0);
    // The module's list needs a selection too, as the delete cases act on its row and not on the
    // file list's.
    form.ListUart->selectRow(0);

    QProcess sim;
    QStringList arguments{QStringLiteral("--folder"), folder.path()};
    for (const QString& fault : c.faults) arguments << QStringLiteral("--fault") << fault;
    // Runs in the child before the simulator's program starts. If the test process dies, the
    // kernel ends the simulator too, so a crashed case leaves none behind.
    sim.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    sim.start(QStringLiteral(ORVEL_MODULE_SIM), arguments);
    // The simulator's first output is the sign that it is up; acting sooner could meet a missing
    // port and give another message than the fault's.
    ASSERT_TRUE(sim.waitForStarted(kWaitMs) && sim.waitForReadyRead(kWaitMs));
    form.ComboUartBaud->setCurrentIndex(0);

    QElapsedTimer timer;
    timer.start();
    // The handlers return only when the command has ended, so the time and the messages can be
    // checked straight after.
    c.act(form, ui);
    EXPECT_LT(timer.elapsed(), 30000);  // a bound far above every limit: no hang
    // value(0) gives an empty string when no message came, so that case fails here without reading
    // past the list.
    EXPECT_EQ(ui.messages.value(0), c.message);
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.Link().IsOpen());
    // A null pointer means that every wait cursor set during the command was taken back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Still answering: the next click asks its question.
    ui.questions.clear();
    // The answer is no, so the question is asked but the slots stay filled.
    ui.answers = {false};
    form.FileDeleteAll->trigger();
    EXPECT_EQ(ui.questions.size(), 1);

    sim.terminate();
    sim.waitForFinished(kWaitMs);
}

// GoogleTest accepts only letters, digits and underscores in a case name, and names must differ.
// "begin 1" becomes "begin1"; two names that differ only in spaces or punctuation would collide.
std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FaultMatrixTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
