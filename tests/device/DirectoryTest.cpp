// Reading the module's directory, against the simulated module on the virtual clock.
#include <gtest/gtest.h>

#include "DeviceFixtures.h"
#include "Directory.h"
#include "Gbk.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"

namespace {

using devicetest::Bytes;
using devicetest::Header;

const QString kCaption = QStringLiteral("串口读文件目录");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM1"), 115200}};
const QString kQuestion = kCaption + QStringLiteral("将在音频文件列表内显示模块内的文件信息，确定继续吗？");

// A header as the module stores it for a name given as text.
Bytes NamedHeader(const QString& name, uint32_t dataLength) {
    // The length is counted in GBK bytes, not characters: "你好.bin" has 6 characters but takes 2 *
    // 2 + 4 = 8 bytes.
    const QByteArray bytes = ToGbk(name);
    return Header(bytes.size(), bytes, dataLength);
}

// Each test stores headers in the simulated module, runs the whole read command once through Run,
// and then looks at the rows, the recorded dialogs and progress events, and the frames the module
// received. The callback given to the command records what a view would have been shown and when.
class DirectoryTest : public ::testing::Test {
protected:
    // Agrees to the one question the command asks; a test of refusal overwrites this.
    void SetUp() override { ui.answers = {true}; }
    CommandOutcome Run() {
        return ReadDirectoryCommand(ui, uart, directory, kCommand,
                                    [this](const Directory& shown) {
                                        ++shows;
                                        lastShownCount = shown.ShownCount();
                                        // Keeps every count in order, because the last one alone
                                        // could not tell whether it changed during the run.
                                        shownCounts.push_back(lastShownCount);
                                    })
            .outcome;
    }
    // A failed ASSERT here leaves only this helper, not the calling test, which would go on
    // without the stored file.
    void Put(int number, const Bytes& bytes) { ASSERT_TRUE(port.module.Store().Put(number, bytes)); }
    QString Name(int number) const { return directory.Row(number).NameText(); }
    QString Pages(int number) const { return directory.Row(number).PagesText(); }
    // Something an earlier run left in every row.
    void FillAllRows() {
        for (int number = 1; number <= kSlotCount; ++number)
            directory.Set(number, {QByteArray("old"), 1000});
        // Without a recount the tests could not rely on a shown count of 240 before the run
        // starts.
        directory.Recount();
    }

    SimulatedPort port;
    // Built from port, so it must be declared after it.
    Uart uart{port};
    ScriptedUi ui;
    Directory directory;
    int shows = 0;
    int lastShownCount = -1;
    std::vector<int> shownCounts;
};

TEST(DirectoryPagesTest, HeaderAndDataRoundedUpToPagesWithoutOverflow) {
    // The expected values follow from 64 bytes of header plus the data, in pages of 256 bytes,
    // rounded up: 64 + 0 still needs one page, 64 + 192 = 256 fills it exactly, and 64 + 193 = 257
    // starts a second.
    EXPECT_EQ(DirectoryPages(0), 1);
    EXPECT_EQ(DirectoryPages(192), 1);
    EXPECT_EQ(DirectoryPages(193), 2);
    // 16777215 + 64 = 16777279 bytes, a little over 65536 pages. The result does not fit in 16
    // bits, where 65537 would turn into 1.
    EXPECT_EQ(DirectoryPages(0xFFFFFF), 65537);
}

TEST_F(DirectoryTest, AnEmptyModuleBlanksEveryRow) {
    // Starts from full rows, so that blank ones afterwards prove the run cleared them and not that
    // they were never set.
    FillAllRows();
    EXPECT_EQ(Run(), CommandOutcome::kSuccess);
    EXPECT_EQ(ui.questions, QStringList{kQuestion});
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    EXPECT_EQ(directory.FileCount(), 0);
    for (int number = 1; number <= kSlotCount; ++number) {
        EXPECT_TRUE(directory.Row(number).IsEmpty());
        EXPECT_EQ(Pages(number), QString());
    }
    EXPECT_EQ(lastShownCount, 0);
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(DirectoryTest, AsksEachNumberOnceInOrderAndServesTheWindowEvery64) {
    Run();
    const auto frames = port.module.ReceivedFrames();
    // An ASSERT, because the loop below indexes frames up to 239 and must not run on a shorter
    // list.
    ASSERT_EQ(frames.size(), 240u);
    for (int number = 1; number <= kSlotCount; ++number) {
        const uint8_t n = static_cast<uint8_t>(number);
        // The checksum is 04 + 01 + n, so slot 240 gives 245, still within one byte. The casts are
        // needed because the sum is an int, which braces do not narrow silently.
        EXPECT_EQ(frames[number - 1],
                  (Bytes{0x55, 0xAA, 0x04, 0x01, n, static_cast<uint8_t>(0x05 + n)}));
    }
    // 240 is no multiple of 64, so the last step is the end of the run and not another full group.
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("begin 240"), QStringLiteral("progress 64"),
                                      QStringLiteral("progress 128"), QStringLiteral("progress 192"),
                                      QStringLiteral("progress 240"), QStringLiteral("end")}));
    // Blanked before the window is first served, again at each refresh, and at the end.
    EXPECT_EQ(shows, 5);
}

TEST_F(DirectoryTest, TheCountShownChangesOnlyWhenTheRunEnds) {
    FillAllRows();
    Put(1, Header(1, "a", 0));
    Put(200, Header(1, "b", 0));
    Run();
    // The first four entries are the blanking and the refreshes at 64, 128 and 192. The rows are
    // already blank by then, yet the count shown stays at the old 240 until the run ends and finds
    // two files.
    EXPECT_EQ(shownCounts, (std::vector<int>{240, 240, 240, 240, 2}));
    EXPECT_EQ(directory.ShownCount(), 2);
}

TEST_F(DirectoryTest, ShowsChineseNamesAndPageCounts) {
    Put(1, NamedHeader(QStringLiteral("你好.bin"), 1000));
    Put(7, NamedHeader(QStringLiteral("欢迎光临 welcome.bin"), 192));
    Put(240, NamedHeader(QStringLiteral("z"), 70000));
    Run();
    EXPECT_EQ(Name(1), QStringLiteral("你好.bin"));
    // 64 + 1000 = 1064 bytes, a little more than 4 pages, hence 5.
    EXPECT_EQ(Pages(1), QStringLiteral("5"));
    EXPECT_EQ(Name(7), QStringLiteral("欢迎光临 welcome.bin"));
    EXPECT_EQ(Pages(7), QStringLiteral("1"));
    EXPECT_EQ(Name(240), QStringLiteral("z"));
    // 64 + 70000 = 70064 bytes; 273 pages hold 69888, so a 274th is needed. Slot 240 also checks
    // that the last number is read.
    EXPECT_EQ(Pages(240), QStringLiteral("274"));
    EXPECT_TRUE(directory.Row(2).IsEmpty());
    EXPECT_EQ(directory.FileCount(), 3);
    EXPECT_EQ(lastShownCount, 3);
}

TEST_F(DirectoryTest, NamesAreTheBytesAsStoredNothingTrimmed) {
    const QByteArray padded = ToGbk(QStringLiteral("  声音 ")) + QByteArray("\t");
    Put(2, Header(padded.size(), padded, 10));
    Run();
    // The raw bytes are compared as well as the text, so that a trim made before decoding would
    // show up here too.
    EXPECT_EQ(directory.Row(2).name, padded);
    EXPECT_EQ(Name(2), QStringLiteral("  声音 \t"));
}

TEST_F(DirectoryTest, NameLengthZeroOrAbove60IsNoEntry) {
    // Lengths on both sides of the valid range of 1 to 60, plus 255, the largest a byte can hold.
    // Slot 6 is the valid neighbour that must still come through.
    Put(3, Header(0, "zero", 10));
    Put(4, Header(61, QByteArray(60, 'x'), 10));
    Put(5, Header(255, QByteArray(60, 'y'), 10));
    Put(6, Header(1, "ok", 10));
    Run();
    EXPECT_TRUE(directory.Row(3).IsEmpty());
    EXPECT_TRUE(directory.Row(4).IsEmpty());
    EXPECT_TRUE(directory.Row(5).IsEmpty());
    // The length byte rules over the stored text: with length 1, only the "o" of "ok" belongs to
    // the name.
    EXPECT_EQ(Name(6), QStringLiteral("o"));
    EXPECT_EQ(directory.FileCount(), 1);
    // An entry with an unusable name length counts as an empty slot, not as a failed exchange, so
    // the run goes on and reports success.
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
}

TEST_F(DirectoryTest, A60ByteNameIsShownWholeAndNothingAfterIt) {
    QByteArray sixty;
    // Each of the 30 characters takes two bytes in GBK, which gives exactly the longest name
    // allowed.
    for (int i = 0; i < 30; ++i) sixty += ToGbk(QStringLiteral("音"));
    ASSERT_EQ(sixty.size(), 60);
    Put(8, Header(60, sixty, 0x414141));  // the length bytes would read "AAA"
    Put(9, Header(2, "abcdef", 0));        // the field holds more than the name
    Run();
    // U+97F3 is the character 音, so this expects 30 characters out of the 60 bytes.
    EXPECT_EQ(Name(8), QString(30, QChar(0x97F3)));
    EXPECT_EQ(Name(9), QStringLiteral("ab"));
}

TEST_F(DirectoryTest, DataLengthsGivePagesWithoutOverflow) {
    Put(10, Header(1, "a", 0));
    Put(11, Header(1, "b", 192));
    Put(12, Header(1, "c", 193));
    Put(13, Header(1, "d", 0xFFFFFF));  // only the header is stored; the module reports it
    Run();
    EXPECT_EQ(Pages(10), QStringLiteral("1"));
    EXPECT_EQ(Pages(11), QStringLiteral("1"));
    EXPECT_EQ(Pages(12), QStringLiteral("2"));
    EXPECT_EQ(Pages(13), QStringLiteral("65537"));
}

TEST_F(DirectoryTest, AModuleThatStopsAt100KeepsTheRowsReadSoFar) {
    FillAllRows();
    for (int number : {5, 99, 100, 150}) Put(number, Header(1, "f", 100));
    // The number after @ counts requests. One is sent for each slot in order, so the 100th asks
    // for slot 100 and slots 1 to 99 have been answered by then.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("silent@100")));
    EXPECT_EQ(Run(), CommandOutcome::kDeviceFailure);
    EXPECT_EQ(Name(5), QStringLiteral("f"));
    EXPECT_EQ(Name(99), QStringLiteral("f"));
    // Slots 100 and 150 do hold files, but their rows stay blank: the old entries were cleared at
    // the start and no new ones arrived.
    EXPECT_TRUE(directory.Row(100).IsEmpty());
    EXPECT_TRUE(directory.Row(150).IsEmpty());
    EXPECT_TRUE(directory.Row(240).IsEmpty());
    EXPECT_EQ(directory.FileCount(), 2);
    // The count is brought up to date on failure as well, with the files in slots 5 and 99.
    EXPECT_EQ(lastShownCount, 2);
    // The label was last set at 64; the bar stays there.
    EXPECT_EQ(ui.events, (QStringList{QStringLiteral("begin 240"), QStringLiteral("progress 64"),
                                      QStringLiteral("end")}));
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
    EXPECT_EQ(port.module.ReceivedCount(), 100);  // nothing asked after the silence
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(DirectoryTest, AnAnswerForAnotherCommandEndsTheRun) {
    Put(1, Header(1, "f", 100));
    // The fifth request for command 4 is answered as command 3. Slot 1 was read before that and
    // stays listed.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("command:4@5=3")));
    Run();
    EXPECT_EQ(port.module.ReceivedCount(), 5);
    EXPECT_EQ(directory.FileCount(), 1);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
}

TEST_F(DirectoryTest, AnswersOfAnotherLengthOrChecksumAreFailures) {
    for (const char* fault : {"length:4@3", "checksum:4@3"}) {
        SCOPED_TRACE(fault);
        // Each fault gets its own port and module, since faults and the count of requests belong
        // to the module and would carry over.
        SimulatedPort other;
        Uart link(other);
        other.module.AddFault(*ParseModuleFault(QLatin1String(fault)));
        ScriptedUi answering;
        answering.answers = {true};
        // Called without the callback that shows the directory, which is optional.
        ReadDirectoryCommand(answering, link, directory, kCommand);
        EXPECT_EQ(other.module.ReceivedCount(), 3);
        EXPECT_EQ(answering.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
    }
}

TEST_F(DirectoryTest, AnEntryWithAnotherStatusIsNoEntry) {
    Put(1, Header(1, "f", 100));
    // With no request number the fault applies to all 240 answers. A status other than the
    // expected one blanks the entry only; unlike a bad length or checksum it does not end the run.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("status:4=4")));
    Run();
    EXPECT_EQ(directory.FileCount(), 0);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
}

TEST_F(DirectoryTest, CancelChangesNothingAndSendsNothing) {
    FillAllRows();
    ui.answers = {false};
    EXPECT_EQ(Run(), CommandOutcome::kNothing);
    EXPECT_EQ(ui.questions, QStringList{kQuestion});
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(port.written.empty());
    // The question comes before anything is touched: a refusal leaves the rows as they were, and
    // neither opens the port nor shows the directory.
    EXPECT_EQ(directory.FileCount(), 240);
    EXPECT_EQ(directory.ShownCount(), 240);
    EXPECT_EQ(shows, 0);
}


TEST_F(DirectoryTest, EachAnswerIsAwaitedUpToOneSecond) {
    // Delays the last answer of the run. A delay of 9 is still within the wait, while the 11 used
    // further down is beyond it.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("delay:4@240=9")));
    Run();
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    port.module.ClearFaults();
    // The module goes on counting requests from the first run, so 480 is the last request of the
    // second: 240 + 240. Clearing the faults does not reset that count.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("delay:4@480=11")));
    ui.answers = {true};
    Run();
    // The success of the first run is still in the list, so only the last message belongs to this
    // run.
    EXPECT_EQ(ui.messages.last(), kCaption + QStringLiteral("通信失败！"));
}

}  // namespace
