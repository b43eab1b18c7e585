// The buttons and the double click of the 串口通信管理设备 page, through the real window against
// the simulated module on the virtual clock.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "AppDir.h"
#include "DeviceFixtures.h"
#include "Gbk.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "WindowFixture.h"
#include "Unit1.h"

namespace {

using devicetest::AnsweringPort;
using devicetest::Bytes;
using devicetest::Frame;
using devicetest::Header;

// Questions and messages from the script; the progress display is the window's own, so its
// bar and label can be looked at afterwards.
class WindowProgressUi : public ScriptedUi {
public:
    // Start sets this once the window exists; the overrides below use it unchecked, so no long
    // operation may begin before that.
    TForm1* form = nullptr;
    void BeginLongOperation(int steps) override {
        ScriptedUi::BeginLongOperation(steps);
        // The qualified name calls the window's own version directly, without virtual dispatch, so
        // the bar and label move while the script still records the call.
        form->TForm1::BeginLongOperation(steps);
    }
    void ShowProgress(int position) override {
        ScriptedUi::ShowProgress(position);
        form->TForm1::ShowProgress(position);
    }
    void EndLongOperation() override {
        ScriptedUi::EndLongOperation();
        form->TForm1::EndLongOperation();
    }
};

// A stored file's header without its data: `dataLength` is only declared. The name length counts
// GBK bytes, not characters: "你好.bin" is 6 characters but 8 bytes.
Bytes NamedHeader(const QString& name, uint32_t dataLength) {
    const QByteArray bytes = ToGbk(name);
    return Header(bytes.size(), bytes, dataLength);
}

// Drives the page as an operator would: files and faults go into the simulated module behind
// `sim`, a button is clicked, then the table, labels, scripted messages and received frames are
// compared. SetUp already starts a window on a SimulatedPort. A test that needs another port calls
// Start again; `sim` is not updated by that, so such a test keeps its own pointer.
class DevicePageTest : public WindowFixture {
protected:
    void SetUp() override {
        auto port = std::make_unique<SimulatedPort>();
        sim = port.get();
        Start(std::move(port));
    }
    void Start(std::unique_ptr<SerialPort> port) {
        StartWindow(std::move(port), &ui);
        ui.form = form.get();
    }
    // A failed ASSERT in a helper marks the test failed but returns only from the helper; the test
    // body goes on.
    void Put(int number, const Bytes& bytes) { ASSERT_TRUE(sim->module.Store().Put(number, bytes)); }
    // The text names the kind of fault, then where it applies: "status:3=5" answers command 3 with
    // status 5, "silent@340" starts at the 340th frame. The parse result is dereferenced
    // unchecked, so the text must be valid.
    void Fault(const char* text) { sim->module.AddFault(*ParseModuleFault(QLatin1String(text))); }
    // Queues exactly one yes for the question the button asks. A click without a queued answer
    // counts as Cancel.
    void ReadDirectory() {
        ui.answers.push_back(true);
        form->BtnUartInfo->click();
    }
    // File numbers start at 1 and table rows at 0. Column 0 is the number, 1 the name, 2 the size.
    // The item must exist, which holds for blank rows too.
    QString Cell(int number, int column) const {
        return form->ListUart->item(number - 1, column)->text();
    }
    QString Count() const { return form->LabelUartCount->text(); }
    QString LastMessage() const { return ui.messages.isEmpty() ? QString() : ui.messages.last(); }
    void Select(int number) { form->ListUart->selectRow(number - 1); }

    WindowProgressUi ui;
    SimulatedPort* sim = nullptr;
};

// ---- Directory ----

TEST_F(DevicePageTest, ReadingTheDirectoryFillsTheRowsAndTheCount) {
    Put(1, NamedHeader(QStringLiteral("你好.bin"), 1000));
    Put(17, NamedHeader(QStringLiteral("欢迎.bin"), 70000));
    Put(240, NamedHeader(QStringLiteral("last"), 0));
    ReadDirectory();
    EXPECT_EQ(ui.questions, QStringList{QStringLiteral(
                                "串口读文件目录将在音频文件列表内显示模块内的文件信息，确定继续吗？")});
    EXPECT_EQ(LastMessage(), QStringLiteral("串口读文件目录成功！"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("你好.bin"));
    EXPECT_EQ(form->DeviceFiles().Row(1).name, ToGbk(QStringLiteral("你好.bin")));  // as stored
    EXPECT_EQ(Cell(1, 2), QStringLiteral("5"));
    EXPECT_EQ(Cell(17, 0), QStringLiteral("17"));
    EXPECT_EQ(Cell(17, 1), QStringLiteral("欢迎.bin"));
    EXPECT_EQ(Cell(17, 2), QStringLiteral("274"));
    // The size includes more than the data: a file declaring 0 bytes still shows 1.
    EXPECT_EQ(Cell(240, 2), QStringLiteral("1"));
    EXPECT_EQ(Cell(2, 1), QString());
    EXPECT_EQ(Cell(2, 2), QString());
    EXPECT_EQ(Count(), QStringLiteral("3"));
    EXPECT_EQ(form->ProgressBar->maximum(), 240);
    EXPECT_EQ(form->ProgressBar->value(), 240);
    EXPECT_EQ(form->LabelProgress->text(), QStringLiteral("100%"));
    EXPECT_TRUE(form->isEnabled());
    // One request for each of the 240 numbers, though only three hold a file: the module is asked
    // about empty numbers too.
    EXPECT_EQ(sim->module.ReceivedCount(), 240);
    EXPECT_FALSE(sim->IsOpen());
}

TEST_F(DevicePageTest, AnEmptyModuleBlanksTheList) {
    Put(9, NamedHeader(QStringLiteral("gone"), 10));
    ReadDirectory();
    ASSERT_EQ(Count(), QStringLiteral("1"));
    // Formats the store behind the window's back, so row 9 can only go blank through the second
    // reading.
    sim->module.Store().Format();
    ReadDirectory();
    EXPECT_EQ(Cell(9, 1), QString());
    EXPECT_EQ(Count(), QStringLiteral("0"));
    EXPECT_EQ(LastMessage(), QStringLiteral("串口读文件目录成功！"));
}

TEST_F(DevicePageTest, AModuleThatStopsAt100KeepsRows1To99AndTheLabelAt26) {
    for (int number : {3, 99, 100, 200}) Put(number, NamedHeader(QStringLiteral("f"), 500));
    ReadDirectory();
    ASSERT_EQ(Count(), QStringLiteral("4"));
    // Frames are counted across both runs: 240 in the first, then 100 more.
    Fault("silent@340");  // number 100 of the second run
    ReadDirectory();
    EXPECT_EQ(LastMessage(), QStringLiteral("串口读文件目录通信失败！"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("f"));
    EXPECT_EQ(Cell(99, 1), QStringLiteral("f"));
    // The first run had listed 100 and 200. Both must go, since the second run never confirmed
    // them; 3 and 99 were read again, hence the count of 2.
    EXPECT_EQ(Cell(100, 1), QString());
    EXPECT_EQ(Cell(200, 1), QString());
    EXPECT_EQ(Cell(200, 2), QString());
    EXPECT_EQ(Count(), QStringLiteral("2"));
    // The display moves in coarser steps than the reading: 99 numbers were answered, but the last
    // position shown is 64. 64 of 240 is 26.67%, cut to 26.
    EXPECT_EQ(form->LabelProgress->text(), QStringLiteral("26%"));
    EXPECT_EQ(form->ProgressBar->value(), 64);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(sim->IsOpen());
}

TEST_F(DevicePageTest, CancellingTheDirectoryQuestionChangesNothing) {
    Put(5, NamedHeader(QStringLiteral("five"), 10));
    ReadDirectory();
    form->BtnUartInfo->click();  // the script has no answer: Cancel
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(ui.messages.size(), 1);
    // Still the one opening of the first reading: the question comes before the port is touched.
    EXPECT_EQ(sim->opens, 1);
    EXPECT_EQ(Cell(5, 1), QStringLiteral("five"));
    EXPECT_EQ(Count(), QStringLiteral("1"));
}

// ---- Playback ----

class DevicePagePlayTest : public DevicePageTest {
protected:
    void SetUp() override {
        DevicePageTest::SetUp();
        // The start-up selection plays 1 to 8, and 17 and 240 are chosen by tests below. The
        // module refuses a number without a file, so these must exist for a play to succeed.
        for (int number = 1; number <= 8; ++number) Put(number, Bytes(256, 1));
        Put(17, Bytes(256, 1));
        Put(240, Bytes(256, 1));
    }
    // The 11 payload bytes of the last play command: volume, repeats, pause in tenths of a second,
    // then eight file numbers.
    Bytes Played() const { return sim->module.LastPlay(); }
};

TEST_F(DevicePagePlayTest, TheStartUpSelection) {
    form->BtnUartPlay->click();
    // 0x14 is 20, a pause of 2.0 seconds.
    EXPECT_EQ(Played(), (Bytes{0x00, 0x01, 0x14, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口播放多文件成功！")});
    EXPECT_FALSE(sim->IsOpen());
}

TEST_F(DevicePagePlayTest, EachControlGoesIntoItsByte) {
    form->ComboVolumn->setCurrentText(QStringLiteral("3最小"));
    form->ComboRepeat->setCurrentText(QStringLiteral("无限次"));
    form->ComboTime->setCurrentText(QStringLiteral("25.5秒"));
    form->ComboFiles[1]->setCurrentText(QStringLiteral("不播放"));
    form->ComboFiles[7]->setCurrentText(QStringLiteral("240"));
    form->BtnUartPlay->click();
    // "25.5秒" becomes 255 tenths, the most a byte holds; "无限次" is sent as 10. "不播放" is 241, one
    // past the last file number. ComboFiles[1] lands in byte 4, after the three settings and the
    // first file.
    EXPECT_EQ(Played(), (Bytes{3, 10, 255, 1, 241, 3, 4, 5, 6, 7, 240}));

    form->ComboRepeat->setCurrentText(QStringLiteral("0停止"));
    form->ComboTime->setCurrentText(QStringLiteral("0秒"));
    form->BtnUartPlay->click();
    EXPECT_EQ(Played(), (Bytes{3, 0, 0, 1, 241, 3, 4, 5, 6, 7, 240}));
    EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(DevicePagePlayTest, ADoubleClickPlaysItsRowOnceWhateverTheControlsShow) {
    form->ComboVolumn->setCurrentIndex(2);
    form->ComboRepeat->setCurrentIndex(10);
    form->ComboTime->setCurrentIndex(99);
    for (QComboBox* combo : form->ComboFiles) combo->setCurrentIndex(100);
    // The handler plays the selected row, so the row is selected before the signal is sent. Row
    // index 16 in the signal is file 17.
    Select(17);
    Q_EMIT form->ListUart->cellDoubleClicked(16, 1);
    // The volume still follows its control (index 2). Repeats and pause are fixed at 1 and 20, and
    // the seven unused places hold 0, not the 241 of the multi-file play.
    EXPECT_EQ(Played(), (Bytes{2, 1, 20, 17, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口播放单文件成功！")});
}

TEST_F(DevicePagePlayTest, ADoubleClickOnARowWithoutAFileStillAsks) {
    Select(50);
    form->ListUartDblClick();
    // The list does not hold the request back: number 50 reaches the module, and the failure text
    // comes from its answer.
    EXPECT_EQ(Played()[3], 50);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口播放单文件失败：文件异常！")});
}

TEST_F(DevicePagePlayTest, NoRowSelectedSendsNothing) {
    form->ListUart->clearSelection();
    form->ListUartDblClick();
    form->BtnUartDelete->click();
    // Both handlers return before opening the port, and say nothing.
    EXPECT_EQ(sim->opens, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DevicePagePlayTest, TheModulesAnswerAfterTheCaption) {
    Fault("status:3=5");
    form->BtnUartPlay->click();
    // Faults add up until cleared, so each is removed before the next to let it act alone.
    sim->module.ClearFaults();
    // Status 4 to a play command is reported as success, where 5 above is a file error.
    Fault("status:3=4");
    form->BtnUartPlay->click();
    sim->module.ClearFaults();
    Fault("length:3");
    form->BtnUartPlay->click();
    sim->module.ClearFaults();
    // An answer carrying another command's number counts as a communication failure, just like the
    // wrong length before it.
    Fault("command:3=4");
    Select(1);
    form->ListUartDblClick();
    sim->failOpen = true;
    form->ComboUartPort->setCurrentText(QStringLiteral("COM7"));
    form->BtnUartPlay->click();
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("串口播放多文件失败：文件异常！"),
                                        QStringLiteral("串口播放多文件成功！"),
                                        QStringLiteral("串口播放多文件通信失败！"),
                                        QStringLiteral("串口播放单文件通信失败！"),
                                        QStringLiteral("串口播放多文件失败：无法访问计算机串口COM7")}));
}

// ---- Delete and format ----

class DevicePageStoreTest : public DevicePageTest {
protected:
    // Each test starts with three listed files. Frames and messages of the directory reading are
    // cleared so that tests see only their own; the question is kept, so counts of questions start
    // at 1.
    void SetUp() override {
        DevicePageTest::SetUp();
        for (int number : {3, 5, 9}) Put(number, NamedHeader(QStringLiteral("f%1").arg(number), 300));
        ReadDirectory();
        ASSERT_EQ(Count(), QStringLiteral("3"));
        sim->module.ClearFrames();
        ui.messages.clear();
    }
};

TEST_F(DevicePageStoreTest, DeletingRow5) {
    Select(5);
    form->BtnUartDelete->click();
    // Command 7 must be answered before the delete goes out. The delete carries the file number
    // and ends in the sum 8 + 1 + 5 = 14, 0x0E. No directory request follows: the window blanks
    // the row itself.
    EXPECT_EQ(sim->module.ReceivedFrames(),
              (std::vector<Bytes>{{0x55, 0xAA, 0x07, 0x00, 0x07},
                                  {0x55, 0xAA, 0x08, 0x01, 0x05, 0x0E}}));
    // The row stays with its number; only name and size are emptied, so row positions keep
    // matching file numbers.
    EXPECT_EQ(Cell(5, 0), QStringLiteral("5"));
    EXPECT_EQ(Cell(5, 1), QString());
    EXPECT_EQ(Cell(5, 2), QString());
    EXPECT_EQ(Cell(3, 1), QStringLiteral("f3"));
    EXPECT_EQ(Count(), QStringLiteral("2"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口删除文件成功！")});
    EXPECT_EQ(ui.questions.size(), 1);  // only the directory's
}

TEST_F(DevicePageStoreTest, ADeleteRefusedWith6KeepsTheRow) {
    Fault("status:8=6");
    Select(5);
    form->BtnUartDelete->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口删除文件失败：存储器空间不足！")});
    // The row is blanked only after the module reports success.
    EXPECT_EQ(Cell(5, 1), QStringLiteral("f5"));
    EXPECT_EQ(Count(), QStringLiteral("3"));
}

TEST_F(DevicePageStoreTest, AnUnansweredSyncSendsNoDelete) {
    Fault("silent:7");
    Select(9);
    form->BtnUartDelete->click();
    // The one frame is the unanswered command 7 itself: it is not repeated, and no delete follows.
    EXPECT_EQ(sim->module.ReceivedFrames().size(), 1u);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口删除文件通信失败！")});
    EXPECT_EQ(Cell(9, 1), QStringLiteral("f9"));
}

TEST_F(DevicePageStoreTest, TheFormatAsksAndTheListKeepsItsRows) {
    form->BtnUartFormat->click();  // Cancel
    EXPECT_EQ(ui.questions.last(), QStringLiteral("串口格式化设备将删除所有已下载的音频文件，继续吗？"));
    EXPECT_TRUE(sim->module.ReceivedFrames().empty());
    EXPECT_TRUE(ui.messages.isEmpty());

    ui.answers = {true};
    form->BtnUartFormat->click();
    // Unlike the delete, the format is sent without a command 7 before it.
    EXPECT_EQ(sim->module.ReceivedFrames(), (std::vector<Bytes>{{0x55, 0xAA, 0x09, 0x00, 0x09}}));
    EXPECT_EQ(sim->module.Store().FileCount(), 0);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口格式化设备成功！")});
    EXPECT_EQ(Cell(5, 1), QStringLiteral("f5"));
    EXPECT_EQ(Count(), QStringLiteral("3"));
    // Only the format frame went out, so this figure is set by the window, not read from the
    // module.
    EXPECT_EQ(form->LabelUartMemory->text(), QStringLiteral("剩余：254个存储块"));
}

TEST_F(DevicePageStoreTest, AFormatAnswerWithAPayloadIsAFailure) {
    Fault("length:9");
    ui.answers = {true};
    form->BtnUartFormat->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口格式化设备通信失败！")});
}

// ---- Storage information and index table ----

TEST_F(DevicePageTest, StoragePayload03FESetsBothLabels) {
    auto port = std::make_unique<AnsweringPort>();
    port->answers = {Frame(CMD_STORAGE_INFO, {0x03, 0xFE}), Frame(CMD_STORAGE_INFO, {0x03})};
    // Kept before the move, as the window takes the port over.
    AnsweringPort* line = port.get();
    Start(std::move(port));
    form->BtnUartMemory->click();
    // One click sends one frame: the storage command 2 with no payload. The scripted answers are
    // used in order, the complete one for this click and the one-byte one for the next.
    EXPECT_EQ(line->written, (Bytes{0x55, 0xAA, 0x02, 0x00, 0x02}));
    // The second payload byte is the free blocks, 0xFE = 254; the first is the number of files, 3.
    EXPECT_EQ(form->LabelUartMemory->text(), QStringLiteral("剩余：254个存储块"));
    EXPECT_EQ(form->LabelUartFile->text(), QStringLiteral("音频文件：3个"));
    EXPECT_EQ(form->Label15->text(), QStringLiteral("总计：254个存储块"));
    form->BtnUartMemory->click();  // a short answer changes neither label
    EXPECT_EQ(form->LabelUartFile->text(), QStringLiteral("音频文件：3个"));
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("串口读存储信息成功！"),
                                        QStringLiteral("串口读存储信息通信失败！")}));
}

TEST_F(DevicePageTest, StorageFiguresOfTheSimulatedModule) {
    Put(1, Bytes(70000, 1));  // two blocks
    form->BtnUartMemory->click();
    // 254 blocks less the two taken by the file.
    EXPECT_EQ(form->LabelUartMemory->text(), QStringLiteral("剩余：252个存储块"));
    EXPECT_EQ(form->LabelUartFile->text(), QStringLiteral("音频文件：1个"));
}

TEST_F(DevicePageTest, TheIndexDumpGoesToDirFatBinInTheStartUpFolder) {
    const QString path = form->AppDir() + QStringLiteral("DirFat.bin");
    // The old file is longer than the 512-byte table, so a dump that only wrote over its beginning
    // would leave 1000 bytes and fail the comparison.
    ASSERT_TRUE(devicetest::WriteFile(path, QByteArray(1000, 'o')));
    Put(2, Bytes(300, 1));
    form->BtnUartDirFat->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口读索引表成功，请查看\"DirFat.bin\"文件！")});
    const auto table = sim->module.Store().IndexTable();
    EXPECT_EQ(devicetest::ReadFile(path),
              QByteArray(reinterpret_cast<const char*>(table.data()), 512));

    // A second dump that fails at part 2 leaves the first.
    Fault("status:15@7=1");
    form->BtnUartDirFat->click();
    EXPECT_EQ(LastMessage(), QStringLiteral("串口读索引表通信失败！"));
    // The file may be replaced only once the whole table has arrived; emptying it at the start
    // would show here.
    EXPECT_EQ(devicetest::ReadFile(path).size(), 512);
    // The count covers both dumps and stops at the refused frame: no further part is requested
    // after it.
    EXPECT_EQ(sim->module.ReceivedCount(), 7);

    sim->failOpen = true;
    form->BtnUartDirFat->click();
    EXPECT_EQ(LastMessage(), QStringLiteral("串口读索引表失败：无法访问计算机串口COM1"));
    EXPECT_EQ(devicetest::ReadFile(path),
              QByteArray(reinterpret_cast<const char*>(table.data()), 512));
}

}  // namespace
