// Dumping the module's index table to DirFat.bin, which only a complete table replaces.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "AppDirFixture.h"
#include "DeviceFixtures.h"
#include "IndexTable.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"

namespace index_table_test {

using devicetest::Bytes;
using devicetest::Frame;
using devicetest::ReadFile;
using devicetest::WriteFile;

const QString kCaption = QStringLiteral("串口读索引表");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM1"), 115200}};
const QString kSuccess = kCaption + QStringLiteral("成功，请查看\"DirFat.bin\"文件！");
const QString kCreateFailed = kCaption + QStringLiteral("失败：创建输出文件DirFat.bin异常！");
const QString kCommFailed = kCaption + QStringLiteral("通信失败！");

// An answer as the module gives it: the payload is the part number followed by 128 bytes of fill,
// 129 in all.
Bytes Part(uint8_t number, uint8_t fill) {
    Bytes payload(1 + kIndexPartSize, fill);
    payload[0] = number;
    return Frame(CMD_READ_INDEX, payload);
}

// Runs the dump into a folder of its own and compares the file and the folder's entries
// afterwards. The port is left to each test: SimulatedPort where a module should behave or fail,
// AnsweringPort where the exact answers matter.
class IndexTableTest : public AppDirFixture {
protected:
    void SetUp() override {
        // Must come first, since it provides the appDir from which path is made. The name is
        // appended directly, so appDir has to end in a separator.
        AppDirFixture::SetUp();
        path = appDir + QStringLiteral("DirFat.bin");
    }
    CommandOutcome Dump(Uart& uart) {
        return DumpIndexTableCommand(ui, uart, appDir + IndexText::kFileName, kCommand).outcome;
    }
    // An older dump the next one must replace whole or leave alone.
    void KeepOlderFile() { ASSERT_TRUE(WriteFile(path, older)); }
    QStringList Entries() const {
        // Hidden entries are listed too, so a temporary file with a leading dot would not go
        // unnoticed.
        return QDir(appDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString path;
    // At 512 + 25 = 537 bytes it is longer than a table, so a dump written over it in place would
    // leave its tail behind and be noticed.
    const QByteArray older = QByteArray(512, 'o') + QByteArray("an older dump with a tail");
    ScriptedUi ui;
};

TEST_F(IndexTableTest, AFullDumpIsTheFourPartsAndReplacesAnOlderFile) {
    KeepOlderFile();
    SimulatedPort port;
    ASSERT_TRUE(port.module.Store().Put(7, Bytes(70000, 1)));
    Uart uart(port);
    EXPECT_EQ(Dump(uart), CommandOutcome::kSuccess);
    EXPECT_EQ(ui.messages, QStringList{kSuccess});
    const auto frames = port.module.ReceivedFrames();
    ASSERT_EQ(frames.size(), 4u);
    for (uint8_t part = 0; part < 4; ++part)
        EXPECT_EQ(frames[part], (Bytes{0x55, 0xAA, 0x0F, 0x01, part, uint8_t(0x10 + part)}));
    const auto table = port.module.Store().IndexTable();
    // The four parts of 128 bytes make up the 512 compared here with the module's own table.
    EXPECT_EQ(ReadFile(path), QByteArray(reinterpret_cast<const char*>(table.data()), 512));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("DirFat.bin")});
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(IndexTableTest, PartZeroComesFirstWhateverTheBytes) {
    devicetest::AnsweringPort port;
    // Each part has its own fill, so a swapped or missing part changes the file. The fills include
    // 00 and 0A, which text handling would cut off or convert.
    port.answers = {Part(0, 0x00), Part(1, 0xFF), Part(2, 0x55), Part(3, 0x0A)};
    Uart uart(port);
    Dump(uart);
    EXPECT_EQ(ui.messages, QStringList{kSuccess});
    // Built from a count and a character because a literal would end at the first zero byte.
    EXPECT_EQ(ReadFile(path), QByteArray(128, '\x00') + QByteArray(128, '\xFF') +
                                  QByteArray(128, '\x55') + QByteArray(128, '\x0A'));
}

TEST_F(IndexTableTest, AWrongEchoedPartLeavesTheOlderFileUntouched) {
    KeepOlderFile();
    devicetest::AnsweringPort port;
    // The third request asks for part 2 but the answer repeats number 1. The frame is otherwise in
    // order, so only the comparison of the part number can reject it.
    port.answers = {Part(0, 1), Part(1, 2), Part(1, 3), Part(3, 4)};
    Uart uart(port);
    EXPECT_EQ(Dump(uart), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(ui.messages, QStringList{kCommFailed});
    // A request is 6 bytes long: 55 AA, command, length, part and checksum.
    EXPECT_EQ(port.written.size(), 3 * 6u);  // part 3 is not asked
    EXPECT_EQ(ReadFile(path), older);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("DirFat.bin")});  // no partial table beside it
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(IndexTableTest, AFailureWithNoOlderFileLeavesNone) {
    SimulatedPort port;
    // Three parts arrive and the fourth does not, so this also checks that what was collected is
    // not left in the folder.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("silent@4")));
    Uart uart(port);
    Dump(uart);
    EXPECT_EQ(ui.messages, QStringList{kCommFailed});
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(IndexTableTest, EveryKindOfBadAnswerIsACommunicationFailure) {
    KeepOlderFile();
    // Command 15 is the index read, and its second request asks for part 1. Each fault thus
    // strikes after one good part has been received.
    for (const char* fault : {"length:15@2", "command:15@2=14", "checksum:15@2", "status:15@2=0"}) {
        SCOPED_TRACE(fault);
        SimulatedPort port;
        port.module.AddFault(*ParseModuleFault(QLatin1String(fault)));
        Uart uart(port);
        // ui is shared by all rounds of the loop, unlike the port, so its messages have to be
        // emptied.
        ui.messages.clear();
        Dump(uart);
        EXPECT_EQ(ui.messages, QStringList{kCommFailed});
        EXPECT_EQ(port.module.ReceivedCount(), 2);
        EXPECT_EQ(ReadFile(path), older);
    }
}


TEST_F(IndexTableTest, AFileThatCannotBeCreatedSendsNothing) {
    ASSERT_TRUE(QDir(appDir).mkdir(QStringLiteral("DirFat.bin")));  // a folder holds the name
    SimulatedPort port;
    Uart uart(port);
    EXPECT_EQ(Dump(uart), CommandOutcome::kFileFailure);
    EXPECT_EQ(ui.messages, QStringList{kCreateFailed});
    // The port is opened before the output file is tried. A failure there must therefore still
    // close it, though no request has been sent.
    EXPECT_EQ(port.opens, 1);
    EXPECT_TRUE(port.written.empty());
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(IndexTableTest, AFailedWriteIsReportedAndTheOlderFileKept) {
    // Has to come before the limit is lowered: the older file is itself larger than 300 bytes and
    // could not be written afterwards.
    KeepOlderFile();
    SimulatedPort port;
    Uart uart(port);
    // Files of this process may grow to 300 bytes only: the table's write fails.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Lowers only the soft limit. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 300;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which is what the dump has to handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Dump(uart);
    // The limit holds for the whole process, test output included, so it is lifted before anything
    // is checked. No ASSERT may stand between lowering and restoring it, as its early return would
    // leave the limit in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ui.messages, QStringList{kCreateFailed});
    EXPECT_EQ(ReadFile(path), older);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("DirFat.bin")});
    EXPECT_FALSE(port.IsOpen());
}

TEST(DeviceReadIndexPartTest, TakesTheBytesAfterTheEchoedPart) {
    devicetest::AnsweringPort port;
    Bytes payload(129);
    // Every byte differs from its neighbour, so a result shifted by one position is visible.
    for (int i = 0; i < 129; ++i) payload[i] = static_cast<uint8_t>(i + 1);
    payload[0] = 2;
    port.answers = {Frame(CMD_READ_INDEX, payload)};
    Uart uart(port);
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
    const std::optional<IndexPart> part = DeviceReadIndexPart(uart, 2);
    // Stops the test on an empty result, which the lines below would otherwise dereference.
    ASSERT_TRUE(part);
    EXPECT_EQ((*part)[0], 2);
    // The last byte comes from payload[128], which holds 129. Had the echoed number been kept in
    // the part, this would be 128.
    EXPECT_EQ((*part)[127], 129);
}

}  // namespace index_table_test
