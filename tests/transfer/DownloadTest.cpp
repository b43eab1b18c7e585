// Normal and rapid downloads of single slots and whole lists into the simulated module.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <numeric>

#include "AudioImage.h"
#include "Download.h"
#include "FileFaults.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "SlotList.h"

namespace {

using Bytes = std::vector<uint8_t>;
const QString kPort = QStringLiteral("COM1");
const QString kSingle = QStringLiteral("下载一个文件");
const QString kAll = QStringLiteral("下载全部文件");
const QString kRapidSingle = QStringLiteral("快速下载一个文件");
const QString kRapidAll = QStringLiteral("快速下载全部文件");

// A ScriptedUi that can act in the middle of a run, as a user or the disk might.
class HookedUi : public ScriptedUi {
public:
    std::function<void()> onBegin;
    std::function<void(int)> onProgress;

    void BeginLongOperation(int steps) override {
        // The base class goes first, so that a hook fired here finds "begin N" recorded and
        // progressMax set. A hook left empty does nothing.
        ScriptedUi::BeginLongOperation(steps);
        if (onBegin) onBegin();
    }
    void ShowProgress(int position) override {
        ScriptedUi::ShowProgress(position);
        if (onProgress) onProgress(position);
    }
    // The label texts the window would have shown, in order.
    QStringList Labels() const {
        // Strips the nine characters of "progress " and cuts the percentage to a whole number:
        // position 64 of 65 gives 6400 / 65 = 98%. progressMax is that of the latest begin.
        QStringList labels;
        for (const QString& event : events)
            if (event.startsWith(QStringLiteral("progress ")))
                labels << QString::number(event.mid(9).toInt() * 100 / progressMax) + "%";
        return labels;
    }
};

// A test puts images into slots, runs a command through Single or All, then checks what ui
// recorded, which frames the module received and what its store holds. gtest builds a new fixture
// for each test, so faults, hooks and slots do not carry over; a test that loops over cases has to
// reset them itself.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // An image of `pages` pages whose data bytes count from the slot number, in the slot.
    Bytes Put(int slot, int pages) {
        const QString name = QStringLiteral("音%1.bin").arg(slot);
        const QString path = folder.filePath(name);
        // The header takes the first 64 bytes, so an image of one page declares 256 - 64 = 192
        // data bytes. Byte i after it holds slot + i cut to eight bits: byte 64 of slot 9 is 73.
        QByteArray bytes = AudioImageHeader::ForImage(name, pages * 256 - 64).Write();
        for (int i = 64; i < pages * 256; ++i) bytes += static_cast<char>(slot + i);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        slots.Fill(slot, path, pages);
        return Bytes(bytes.begin(), bytes.end());
    }
    QString PathOf(int slot) const { return slots.Slot(slot).path; }

    void Single(int slot, DownloadMode mode = DownloadMode::kNormal) {
        const QString caption = mode == DownloadMode::kRapid ? kRapidSingle : kSingle;
        outcome = DownloadSingleCommand(ui, uart, slots, slot, {caption, {kPort, 115200}, mode}).outcome;
    }
    void All(DownloadMode mode = DownloadMode::kNormal) {
        const QString caption = mode == DownloadMode::kRapid ? kRapidAll : kAll;
        outcome = DownloadAllCommand(ui, uart, slots, {caption, {kPort, 115200}, mode}).outcome;
    }
    // The text gives commands in decimal, so rapid page data is 14 here but "e" in Received. It
    // must be text the parser accepts, as the result is dereferenced unchecked.
    void Fault(const char* text) { port.module.AddFault(*ParseModuleFault(QLatin1String(text))); }

    // Command and the first payload bytes of every frame the module received.
    QStringList Received(int payloadBytes = 3) const {
        // Byte 2 of a frame is the command, byte 3 the payload length, and the payload starts at
        // byte 4. The command is written in hex and the payload in decimal: deleting slot 9 reads
        // "8 9", and a sync, which has no payload, just "7".
        QStringList frames;
        for (const Bytes& frame : port.module.ReceivedFrames()) {
            QString text = QString::number(frame[2], 16);
            for (int i = 0; i < payloadBytes && i < frame[3]; ++i)
                text += QLatin1Char(' ') + QString::number(frame[4 + i]);
            frames << text;
        }
        return frames;
    }
    // The frames a file of `pages` pages adds after its begin, in normal mode.
    static QStringList HalfPages(int pages) {
        // The page number goes as high byte, then low byte, followed by the half: page 300 would
        // give "6 1 44 0" and "6 1 44 1".
        QStringList frames;
        for (int p = 0; p < pages; ++p)
            frames << QStringLiteral("6 %1 %2 0").arg(p >> 8).arg(p & 0xFF)
                   << QStringLiteral("6 %1 %2 1").arg(p >> 8).arg(p & 0xFF);
        return frames;
    }
    QStringList Frames() const {  // the command and the first three payload bytes
        return Received();
    }
    void ExpectStopped() {
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(port.IsOpen());
    }

    QTemporaryDir folder;
    SlotList slots;
    SimulatedPort port;
    Uart uart{port};
    HookedUi ui;
    CommandOutcome outcome = CommandOutcome::kNothing;
};

TEST_F(DownloadTest, OnePageNormal) {
    const Bytes image = Put(9, 1);
    Single(9);
    EXPECT_EQ(ui.messages, QStringList(kSingle + "成功！"));
    EXPECT_EQ(outcome, CommandOutcome::kSuccess);
    QStringList expected{"7", "8 9", "5 9 0 1"};
    expected << HalfPages(1) << "7";
    EXPECT_EQ(Frames(), expected);
    EXPECT_EQ(ui.Labels(), QStringList("100%"));  // "0%" from the start until then
    EXPECT_EQ(ui.events.first(), "begin 1");
    EXPECT_EQ(port.module.Store().File(9), image);
    ExpectStopped();

    // The module's directory now names the image and its data length.
    FillFrame(uart.CommandFrame.data(), CMD_READ_DIR, {9});
    ASSERT_TRUE(uart.UartOpen(kPort, 115200));
    ASSERT_TRUE(UartExchange(uart, uart.CommandFrame.data(), 70, 1000, 500));
    // The answer replaces the request in CommandFrame. Its payload starts at byte 4 and one
    // payload byte comes ahead of the header, hence 5.
    const AudioImageHeader header =
        AudioImageHeader::Read(reinterpret_cast<const char*>(uart.CommandFrame.data()) + 5);
    EXPECT_EQ(header.ImageName, AudioImageHeader::ForImage("音9.bin", 0).ImageName);
    EXPECT_EQ(header.DataLength, 192u);
}

TEST_F(DownloadTest, SixtyFourPagesNormalRefreshTheLabelOnce) {
    const Bytes image = Put(1, 64);
    Single(1);
    // Position 64 is reported twice: once when the 64th page is done and once at the end of the
    // run. The one-page run above gets the closing report only.
    EXPECT_EQ(ui.events, (QStringList{"begin 64", "progress 64", "progress 64", "end"}));
    EXPECT_EQ(port.module.Store().File(1), image);
}

TEST_F(DownloadTest, SixtyFivePagesRapid) {
    const Bytes image = Put(4, 65);
    Single(4, DownloadMode::kRapid);
    EXPECT_EQ(ui.messages, QStringList(kRapidSingle + "成功！"));
    const QStringList frames = Frames();
    ASSERT_EQ(frames.size(), 3 + 130 + 1);
    EXPECT_EQ(frames.mid(0, 3), (QStringList{"7", "8 4", "5 4 0 65"}));
    for (int p = 0; p < 65; ++p) {
        // Rapid pages go out in blocks of up to 64, and 255 marks the last part of a block. It
        // therefore appears on page 63, which fills the first block, and on page 64, which is a
        // block by itself; the second parts of the other pages carry 1.
        const int flag = p == 63 || p == 64 ? 255 : 1;
        EXPECT_EQ(frames[3 + 2 * p], QStringLiteral("e 0 %1 0").arg(p));
        EXPECT_EQ(frames[4 + 2 * p], QStringLiteral("e 0 %1 %2").arg(p).arg(flag));
    }
    EXPECT_EQ(frames.last(), "7");
    EXPECT_EQ(ui.Labels(), (QStringList{"98%", "100%", "100%"}));
    EXPECT_EQ(port.module.Store().File(4), image);
}

TEST_F(DownloadTest, AllOverTwoSlots) {
    const Bytes three = Put(3, 2);
    const Bytes seven = Put(7, 1);
    All();
    EXPECT_EQ(ui.messages, QStringList(kAll + "成功！"));
    QStringList expected{"7", "8 3", "5 3 0 2"};
    // A single sync stands between the files: it closes slot 3, and the next file starts straight
    // with its delete. The empty slots 4 to 6 leave no trace, and the "begin 3" below counts the
    // pages of both files, 2 + 1.
    expected << HalfPages(2) << "7" << "8 7" << "5 7 0 1" << HalfPages(1) << "7";
    EXPECT_EQ(Frames(), expected);
    EXPECT_EQ(ui.events.first(), "begin 3");
    EXPECT_EQ(port.module.Store().File(3), three);
    EXPECT_EQ(port.module.Store().File(7), seven);
    ExpectStopped();
}

TEST_F(DownloadTest, RapidAllLabelsRunAcrossFiles) {
    const Bytes first = Put(1, 70);
    const Bytes second = Put(2, 10);
    All(DownloadMode::kRapid);
    // The bar counts pages over the whole list of 80. Reports come after each block, at 64, 70 and
    // 80 pages, and once more at the end: 80%, 87.5% cut to 87%, 100%, 100%.
    EXPECT_EQ(ui.Labels(), (QStringList{"80%", "87%", "100%", "100%"}));
    QStringList lasts;  // the parts that carry 255, with their page numbers
    for (const QString& frame : Frames())
        if (frame.startsWith("e ") && frame.endsWith(" 255")) lasts << frame;
    // A block does not run on into the next file, and page numbers start again at 0 there: 64 and
    // 6 pages of the first file, then 10 of the second.
    EXPECT_EQ(lasts, (QStringList{"e 0 63 255", "e 0 69 255", "e 0 9 255"}));
    EXPECT_EQ(port.module.Store().File(1), first);
    EXPECT_EQ(port.module.Store().File(2), second);
}

TEST_F(DownloadTest, NothingToSend) {
    Put(5, 1);
    Single(0);  // no row selected
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(outcome, CommandOutcome::kNothing);
    Single(6);
    EXPECT_EQ(ui.messages.last(), kSingle + "失败：没有音频文件！");
    slots.ClearAll();
    All(DownloadMode::kRapid);
    EXPECT_EQ(ui.messages.last(), kRapidAll + "失败：没有音频文件！");
    EXPECT_EQ(port.opens, 0);
}

TEST_F(DownloadTest, ABadImageIsNamedBeforeThePortOpens) {
    Put(1, 1);
    // Only the last of the 200 slots is bad, so an error with the port still unopened shows that
    // the whole list is checked before the first frame goes out.
    for (int slot = 2; slot <= 199; ++slot) slots.Fill(slot, PathOf(1), 1);
    const QString bad = folder.filePath("bad.bin");
    QFile(PathOf(1)).copy(bad);
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(512));  // one page too many
    file.close();
    slots.Fill(200, bad, 1);
    All();
    EXPECT_EQ(ui.messages, QStringList(kAll + "失败：音频文件错误" + bad));
    Single(200, DownloadMode::kRapid);
    EXPECT_EQ(ui.messages.last(), kRapidSingle + "失败：音频文件错误" + bad);
    EXPECT_EQ(port.opens, 0);
}


// Failures once frames are going out: the run stops at once, window enabled, port closed.
TEST_F(DownloadTest, FailuresStopTheRun) {
    struct Case {
        const char* what;
        const char* fault;
        DownloadMode mode;
        bool all;
        QString message;
        QStringList frames;
    };
    // The module records a frame even when it refuses it or stays silent, so that frame ends each
    // list. "status:14=1" takes effect only at the part marked 255, as the part before it gets no
    // answer, and "silent@5" hits the second half page, the first one whose answer is awaited.
    const Case cases[] = {
        // File 1 is frames 1 to 5; the second file's begin is frame 8.
        {"begin refused on the second file", "status:5@8=2", DownloadMode::kNormal, true,
         kAll + "失败：存储器空间不足！",
         QStringList{"7", "8 1", "5 1 0 1"} + HalfPages(1) + QStringList{"7", "8 2", "5 2 0 2"}},
        {"rapid block refused", "status:14=1", DownloadMode::kRapid, false,
         kRapidSingle + "失败：文件异常！", {"7", "8 1", "5 1 0 1", "e 0 0 0", "e 0 0 255"}},
        {"silent mid-file", "silent@5", DownloadMode::kNormal, false, kSingle + "通信失败！",
         QStringList{"7", "8 1", "5 1 0 1"} + HalfPages(1)},
        {"sync unanswered", "silent:7", DownloadMode::kRapid, true, kRapidAll + "通信失败！", {"7"}},
    };
    for (const Case& c : cases) {
        SimulatedPort fresh;
        // A new module starts its frame count, faults and store afresh. Only the module is
        // replaced, since uart is tied to port itself.
        port.module = fresh.module;
        port.module.AddFault(*ParseModuleFault(QLatin1String(c.fault)));
        ui.messages.clear();
        slots.ClearAll();
        const Bytes first = Put(1, 1);
        Put(2, 2);
        if (c.all) {
            All(c.mode);
        } else {
            Single(1, c.mode);
        }
        EXPECT_EQ(ui.messages, QStringList(c.message)) << c.what;
        EXPECT_EQ(outcome, CommandOutcome::kDeviceFailure) << c.what;
        EXPECT_EQ(Frames(), c.frames) << c.what;
        ExpectStopped();
        if (c.all && c.mode == DownloadMode::kNormal) {
            EXPECT_EQ(port.module.Store().File(1), first) << c.what;
        }
    }
}

// The second pass of an all command finds the file gone, grown or cut short, or the file
// shrinks while its pages go out: the run ends as an open failure does, sending nothing more.
TEST_F(DownloadTest, FilesThatChangeDuringTheRun) {
    struct Case {
        const char* what;
        DownloadMode mode;
        std::function<void(const QString&)> change;
        bool atBegin;  // else after the first progress step
        QStringList frames;
    };
    const auto resize = [](qint64 size) {
        return [size](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size));
        };
    };
    // In each case slot 1 goes out whole and slot 2 gets as far as its delete, which is sent
    // before the file is found unusable; no begin and no closing sync follow. 65536 pages are one
    // more than the two-byte page count of a begin can carry.
    const Case cases[] = {
        {"vanished", DownloadMode::kNormal, [](const QString& path) { QFile::remove(path); }, true,
         QStringList{"7", "8 1", "5 1 0 1"} + HalfPages(1) + QStringList{"7", "8 2"}},
        {"grown", DownloadMode::kRapid, resize(65536 * 256LL), true,
         {"7", "8 1", "5 1 0 1", "e 0 0 0", "e 0 0 255", "7", "8 2"}},
        {"cut to one page", DownloadMode::kNormal, resize(256), true,
         QStringList{"7", "8 1", "5 1 0 1"} + HalfPages(1) + QStringList{"7", "8 2"}},
        {"replaced by a pipe", DownloadMode::kRapid,  // opening it would wait for a writer
         [](const QString& path) { ASSERT_TRUE(QFile::remove(path) && fixtures::MakePipe(path)); }, true,
         {"7", "8 1", "5 1 0 1", "e 0 0 0", "e 0 0 255", "7", "8 2"}},
    };
    for (const Case& c : cases) {
        SimulatedPort fresh;
        port.module = fresh.module;
        ui.messages.clear();
        QFile::remove(PathOf(2));
        Put(1, 1);
        Put(2, 2);
        // The hook fires after the first pass has accepted both files and before the second pass
        // reaches slot 2. It holds c by reference, so it is set again for each case.
        ui.onBegin = [&] { c.change(PathOf(2)); };
        All(c.mode);
        EXPECT_EQ(ui.messages, QStringList((c.mode == DownloadMode::kRapid ? kRapidAll : kAll) +
                                           "失败：音频文件错误" + PathOf(2)))
            << c.what;
        EXPECT_EQ(outcome, CommandOutcome::kFileFailure) << c.what;
        EXPECT_EQ(Frames(), c.frames) << c.what;
        ExpectStopped();
    }
}

TEST_F(DownloadTest, AFileCutShortWhileSendingSendsNoStaleBytes) {
    Put(1, 130);
    ui.onProgress = [&](int position) {
        // The first block of 64 pages has gone out by now. With 100 pages left in the file, the
        // second block, pages 64 to 127, can no longer be read whole.
        if (position != 64) return;
        QFile file(PathOf(1));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(100 * 256));
    };
    Single(1, DownloadMode::kRapid);
    EXPECT_EQ(ui.messages, QStringList(kRapidSingle + "失败：音频文件错误" + PathOf(1)));
    const QStringList frames = Frames();
    // Three opening frames and 2 * 64 parts. Pages 64 to 99 are still in the file but are not sent
    // either, since their block is incomplete.
    EXPECT_EQ(frames.size(), 3 + 128);  // the first block only, and no closing sync
    EXPECT_EQ(frames.last(), "e 0 63 255");
    ExpectStopped();
}

}  // namespace
