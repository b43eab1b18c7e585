// The five transfer operations, frame by frame, against answers fed on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

#include "DeviceFixtures.h"
#include "ScriptedPort.h"
#include "Transfer.h"

namespace {

using devicetest::Bytes;
using devicetest::Frame;

// Byte k is k + 1 cut to eight bits, so a block of 256 runs from 1 to 255 and ends in 0.
Bytes Counting(int size) {
    Bytes bytes(static_cast<size_t>(size));
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

// The frames the port was handed, cut at each write.
std::vector<Bytes> Writes(const ScriptedPort& port) {
    std::vector<Bytes> frames;
    // written is one unbroken stream and writeSizes holds the length of each write, so a frame is
    // found by adding up the sizes before it. The two must be cleared together.
    size_t at = 0;
    for (int size : port.writeSizes) {
        frames.emplace_back(port.written.begin() + at, port.written.begin() + at + size);
        at += size;
    }
    return frames;
}

// Transfer works over uart, and uart over port, so the members must stay in this order. A test
// feeds an answer first, with a delay in microseconds if it is to come late, and then makes the
// call; waiting moves the port's virtual clock.
class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200)); }

    ScriptedPort port;
    Uart uart{port};
    Transfer transfer{uart};
};

TEST_F(TransferTest, RequestFrames) {
    // These answers carry command 0, which matches none of the requests, and the statuses are
    // dropped: only the bytes written count here.
    for (int i = 0; i < 3; ++i) port.Feed(Frame(0, {0}));  // answered or not, the requests go out
    transfer.DeviceSync();
    transfer.DeviceDeleteFile(5);
    transfer.DeviceBeginFile(240, 256);
    port.Feed(Frame(0, {0}));
    const Bytes half = Counting(128);
    // The two bytes of page 0x0102 differ, so a swapped order would show. The payload is 3 + 128 =
    // 131 bytes, and five bytes of framing make 136.
    transfer.DeviceWriteHalfPage(0x0102, 1, half.data());
    const std::vector<Bytes> frames = Writes(port);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], Frame(CMD_SYNC, {}));
    EXPECT_EQ(frames[1], Frame(CMD_FILE_DELETE, {5}));
    EXPECT_EQ(frames[2], Frame(CMD_FILE_BEGIN, {240, 0x01, 0x00}));  // 256 pages, high byte first
    Bytes payload{0x01, 0x02, 1};
    payload.insert(payload.end(), half.begin(), half.end());
    EXPECT_EQ(frames[3], Frame(CMD_PAGE_DATA, payload));
    EXPECT_EQ(frames[3].size(), 136u);
}

// Each operation's answer: length, command and status byte decide; the upper bits are ignored.
TEST_F(TransferTest, AnswersAreJudgedByLengthCommandAndLowBits) {
    const Bytes page = Counting(128);
    // The two lowest bits of the status byte decide: 0x07 gives 3, a storage error, and 0xFC gives
    // 0, success. A sync answer has no payload, so even a single byte 0 spoils it. The data a
    // rapid case builds inside its call lives until that call returns.
    const struct Case {
        const char* what;
        std::function<DeviceStatus()> call;
        Bytes answer;
        DeviceStatus expected;
    } cases[] = {
        {"sync", [&] { return transfer.DeviceSync(); }, Frame(CMD_SYNC, {}), kStatusOk},
        {"sync with a payload byte", [&] { return transfer.DeviceSync(); }, Frame(CMD_SYNC, {0}),
         kStatusCommFailure},
        {"delete 0x07", [&] { return transfer.DeviceDeleteFile(1); }, Frame(CMD_FILE_DELETE, {0x07}),
         kStatusStorageError},
        {"delete 0xFC", [&] { return transfer.DeviceDeleteFile(1); }, Frame(CMD_FILE_DELETE, {0xFC}),
         kStatusOk},
        {"delete answered as begin", [&] { return transfer.DeviceDeleteFile(1); },
         Frame(CMD_FILE_BEGIN, {0}), kStatusCommFailure},
        {"begin 2", [&] { return transfer.DeviceBeginFile(1, 1); }, Frame(CMD_FILE_BEGIN, {2}),
         kStatusNoSpace},
        {"begin with two bytes", [&] { return transfer.DeviceBeginFile(1, 1); },
         Frame(CMD_FILE_BEGIN, {0, 0}), kStatusCommFailure},
        {"second half 1", [&] { return transfer.DeviceWriteHalfPage(0, 1, page.data()); },
         Frame(CMD_PAGE_DATA, {1}), kStatusFileError},
        {"second half, no answer", [&] { return transfer.DeviceWriteHalfPage(0, 1, page.data()); },
         {}, kStatusCommFailure},
        {"rapid 3", [&] { return transfer.DeviceWritePagesRapid(0, 1, Counting(256).data()); },
         Frame(CMD_PAGE_DATA_RAPID, {3}), kStatusStorageError},
        {"rapid answered as half page",
         [&] { return transfer.DeviceWritePagesRapid(0, 1, Counting(256).data()); },
         Frame(CMD_PAGE_DATA, {0}), kStatusCommFailure},
    };
    for (const Case& c : cases) {
        port.Feed(c.answer);
        EXPECT_EQ(c.call(), c.expected) << c.what;
        // A refused answer must be consumed too, or the next case would read it as its own.
        EXPECT_EQ(port.Pending(), 0u) << c.what;
    }
}

TEST_F(TransferTest, TimeLimits) {
    // An answer arriving just inside each limit passes; the virtual clock shows the wait.
    const struct {
        const char* what;
        std::function<DeviceStatus()> call;
        Bytes answer;
        long long limitMs;
    } cases[] = {
        {"sync", [&] { return transfer.DeviceSync(); }, Frame(CMD_SYNC, {}), 1000},
        {"delete", [&] { return transfer.DeviceDeleteFile(9); }, Frame(CMD_FILE_DELETE, {0}), 1000},
        {"begin", [&] { return transfer.DeviceBeginFile(9, 3); }, Frame(CMD_FILE_BEGIN, {0}), 2500},
    };
    for (const auto& c : cases) {
        // Feed counts in microseconds: for a limit of 1000 ms this answer is due after 950 ms, and
        // the one below after 1050 ms, when the call has already given up.
        port.Feed(c.answer, (c.limitMs - 50) * 1000);
        EXPECT_EQ(c.call(), kStatusOk) << c.what;
        port.Feed(c.answer, (c.limitMs + 50) * 1000);
        const long long start = port.NowMs();
        EXPECT_EQ(c.call(), kStatusCommFailure) << c.what;
        EXPECT_EQ(port.NowMs() - start, c.limitMs) << c.what;
        // Left unread, it would come ahead of the next case's answer.
        port.Wait(1000000);  // let the late answer go by before the next case
        uint8_t drain[16];
        while (port.Pending() > 0) port.Read(drain, 1);
    }
}

TEST_F(TransferTest, FirstHalfIsNotAwaited) {
    port.Feed(Frame(CMD_PAGE_DATA, {0}), 50000);
    const Bytes half = Counting(128);
    const long long start = port.NowUs();
    EXPECT_EQ(transfer.DeviceWriteHalfPage(7, 0, half.data()), kStatusOk);
    // The answer is due only after 50 ms, so any wait for it would have moved the clock. Its six
    // bytes, five of framing and the status, are still unread.
    EXPECT_EQ(port.NowUs(), start);  // nothing read
    EXPECT_EQ(port.Pending(), 6u);
}

TEST_F(TransferTest, RapidPagesGoInPartsWithOneAnswer) {
    // With one page, its own second part is the last of the block; 64 pages run from 0x0140 to
    // 0x017F and only the final part is marked 0xFF. A single answer is fed for either block.
    for (int pages : {1, 64}) {
        port.written.clear();
        port.writeSizes.clear();
        const Bytes data = Counting(pages * 256);
        port.Feed(Frame(CMD_PAGE_DATA_RAPID, {0}));
        EXPECT_EQ(transfer.DeviceWritePagesRapid(0x0140, pages, data.data()), kStatusOk);
        const std::vector<Bytes> frames = Writes(port);
        ASSERT_EQ(frames.size(), 2u * pages);
        for (int p = 0; p < pages; ++p) {
            const int page = 0x0140 + p;
            const auto from = data.begin() + p * 256;
            // A page is split into 200 and 56 bytes. With three bytes ahead of the data and five
            // of framing, the parts are 208 and 64 bytes long.
            Bytes first{static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page), 0};
            first.insert(first.end(), from, from + 200);
            Bytes second{static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page),
                         static_cast<uint8_t>(p + 1 < pages ? 1 : 0xFF)};
            second.insert(second.end(), from + 200, from + 256);
            EXPECT_EQ(frames[2 * p], Frame(CMD_PAGE_DATA_RAPID, first)) << pages << " " << p;
            EXPECT_EQ(frames[2 * p + 1], Frame(CMD_PAGE_DATA_RAPID, second)) << pages << " " << p;
        }
        EXPECT_EQ(frames[0].size(), 208u);
        EXPECT_EQ(frames[1].size(), 64u);
    }
}

TEST_F(TransferTest, AFailedWriteStopsAtOnce) {
    port.writeLimit = 100;  // the first rapid part (208 bytes) cannot go out whole
    const Bytes data = Counting(3 * 256);
    port.Feed(Frame(CMD_PAGE_DATA_RAPID, {0}));
    const long long start = port.NowUs();
    EXPECT_EQ(transfer.DeviceWritePagesRapid(0, 3, data.data()), kStatusCommFailure);
    // Three pages make six parts; once the first fails, the other five are not tried.
    EXPECT_EQ(port.writeSizes.size(), 1u);
    EXPECT_EQ(port.NowUs(), start);  // no answer read

    uart.UartClose();
    EXPECT_EQ(transfer.DeviceSync(), kStatusCommFailure);
    // The first half waits for no answer, so this failure can only come from the write.
    EXPECT_EQ(transfer.DeviceWriteHalfPage(0, 0, data.data()), kStatusCommFailure);
}

}  // namespace
