/*
 * Exercises the serial layer against a scripted port, checking both the bytes that pass and the
 * time the port's own clock shows afterwards. A test feeds bytes, at once, after a number of 100
 * ms ticks or evenly spaced, and then calls the Uart, which takes them from the port. The receiver
 * tests share a fixture with the port already open; the tests of opening build their own port and
 * Uart, because some of them must feed bytes before UartOpen. Expected frames come from Frame,
 * whose layout the first test pins to literal bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ScriptedPort.h"
#include "Uart.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(uint8_t command, const Bytes& payload) {
    Bytes frame(payload.size() + kFrameOverhead);
    FillFrame(frame.data(), command, payload.data(), static_cast<int>(payload.size()));
    frame.back() = FrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class ReceiverTest : public ::testing::Test {
protected:
    // Opens the port itself instead of calling UartOpen, which would drop waiting input and use up
    // a tick; the tests can then count time from 0.
    void SetUp() override { ASSERT_TRUE(port.Open(QStringLiteral("COM1"), 115200)); }

    // Reads one frame; returns its bytes (empty on time-out).
    Bytes Receive(int firstMs = 1000, int nextMs = 500) {
        FrameBuffer buffer{};
        const int length = uart.UartReadFrame(buffer.data(), firstMs, nextMs);
        return Bytes(buffer.begin(), buffer.begin() + length);
    }

    ScriptedPort port;
    Uart uart{port};
};

// The checksum leaves out the two start bytes: sync gives 0x07 + 0x00 = 0x07, the rate command
// 0x01 + 0x01 + 0x00 = 0x02.
TEST(DeviceFrameTest, ChecksumAndLayout) {
    EXPECT_EQ(Frame(CMD_SYNC, {}), (Bytes{0x55, 0xAA, 0x07, 0x00, 0x07}));
    EXPECT_EQ(Frame(CMD_BAUD, {0x00}), (Bytes{0x55, 0xAA, 0x01, 0x01, 0x00, 0x02}));
    // 0x04 + 0x03 + 0xF0 + 0x80 + 0x01 = 0x178: only the low 8 bits remain.
    EXPECT_EQ(Frame(CMD_READ_DIR, {0xF0, 0x80, 0x01}).back(), 0x78);
}

// Limits round up to whole 100 ms ticks with a minimum of one, so 101 ms becomes 2 ticks and a
// zero or negative limit still waits for 1.
TEST(DeviceFrameTest, LimitsBecomeTicks) {
    const struct {
        int ms, ticks;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {100, 1}, {101, 2}, {500, 5}, {1000, 10}, {2500, 25}};
    for (const auto& c : cases) EXPECT_EQ(LimitTicks(c.ms), c.ticks) << c.ms;
}

TEST_F(ReceiverTest, ReadsValidFrames) {
    const Bytes sync = Frame(CMD_SYNC, {});
    const Bytes wrap = Frame(CMD_READ_INDEX, Bytes(130, 0xFF));
    port.Feed(Join({sync, wrap}));
    EXPECT_EQ(Receive(), sync);
    EXPECT_EQ(Receive(), wrap);
}

TEST_F(ReceiverTest, HuntsPastNoiseWithinOneCall) {
    const Bytes answer = Frame(CMD_FILE_DELETE, {0x00});
    Bytes badChecksum = Frame(CMD_FILE_DELETE, {0x01});
    badChecksum.back() ^= 0xFF;
    // The checksum is right (0x10 + 0x01 + 0x00 = 0x11), so the receiver has to turn this one down
    // for its command code.
    const Bytes highCommand = {0x55, 0xAA, 0x10, 0x01, 0x00, 0x11};
    port.Feed(Join({{0x00, 0x13}, highCommand, badChecksum, answer}));
    EXPECT_EQ(Receive(), answer);
}

// The line carries 0x55 0x55 0xAA. The second 0x55 is used up as a failed match for 0xAA and not
// tried as a new start, so the 0xAA finds no start byte before it and the frame is lost.
TEST_F(ReceiverTest, StrayStartByteSpoilsTheFrameAfterIt) {
    port.Feed(Join({{0x55}, Frame(CMD_SYNC, {})}));
    EXPECT_TRUE(Receive(1000).empty());
    // The last byte came at time 0; the hunt restarted and ran out its ten ticks.
    EXPECT_EQ(port.NowMs(), 1000);
}

TEST_F(ReceiverTest, SilenceCostsTheFirstByteTicks) {
    for (int limit : {0, 100, 500, 1000, 2500}) {
        const long long start = port.NowMs();
        EXPECT_TRUE(Receive(limit).empty());
        EXPECT_EQ(port.NowMs() - start, LimitTicks(limit) * 100LL) << limit;
    }
}

TEST_F(ReceiverTest, AnswerMustStartWithinTheFirstByteLimit) {
    const Bytes answer = Frame(CMD_SYNC, {});
    port.FeedAfterTicks(answer, 9);
    EXPECT_EQ(Receive(1000), answer);

    // Ticks count from the current time: this answer comes after 1100 ms, one tick too late for
    // the first call.
    port.FeedAfterTicks(answer, 11);
    EXPECT_TRUE(Receive(1000).empty());
    EXPECT_EQ(Receive(1000), answer);  // it is still on the line for the next call
}

// The last two bytes come 600 ms after the first three. Once a frame has begun, the 500 ms limit
// counts and not the 2500 ms one, and running out of it ends the call instead of renewing the
// hunt.
TEST_F(ReceiverTest, AStalledFrameEndsAtTheInterByteLimit) {
    const Bytes answer = Frame(CMD_SYNC, {});
    port.Feed(Bytes(answer.begin(), answer.begin() + 3));
    port.FeedAfterTicks(Bytes(answer.begin() + 3, answer.end()), 6);
    EXPECT_TRUE(Receive(2500, 500).empty());
    EXPECT_EQ(port.NowMs(), 500);
}

TEST_F(ReceiverTest, AnswersAtTheEdgesOfTheLimitsPass) {
    // Every one of the 260 bytes just inside the inter-byte limit: over two minutes in all.
    const Bytes longest = Frame(CMD_READ_INDEX, Bytes(kMaxPayload, 0x5A));
    port.FeedSpaced(longest, 490000);
    EXPECT_EQ(Receive(1000, 500), longest);
    EXPECT_EQ(port.NowMs(), 260 * 490);

    // Noise renews the hunt: an answer starting 1.8 s into a 1000 ms call still counts.
    const Bytes answer = Frame(CMD_SYNC, {});
    Bytes bad = answer;
    bad.back() ^= 1;
    const long long start = port.NowMs();
    // The bad frame at 900 ms restarts the ten ticks, which then last until 1900 ms, so the answer
    // at 1800 ms is in time.
    port.FeedAfterTicks(bad, 9);
    port.FeedAfterTicks(answer, 18);
    EXPECT_EQ(Receive(1000, 500), answer);
    EXPECT_EQ(port.NowMs() - start, 1800);
}

// A line that keeps talking without ever forming a frame.
struct Babble {
    const char* name;
    Bytes pattern;
    long long gapUs;  // between bytes
};

// The gaps are all shorter than a tick, so silence cannot end a read while these last. None forms
// a frame: 0x33 is no start byte, repeated 0x55 0xAA puts 0x55 in the command's place, and the
// six-byte pattern ends in 0x00 where its checksum would be 0x02.
const Babble kBabbles[] = {
    {"a byte every 50 ms", {0x33}, 50000},
    {"start bytes every 50 ms", {0x55, 0xAA}, 50000},
    {"bad checksums, slowly", {0x55, 0xAA, 0x01, 0x01, 0x00, 0x00}, 50000},
    {"bad checksums at 115200", {0x55, 0xAA, 0x01, 0x01, 0x00, 0x00}, 87},
    {"a flood at 518400", {0x33}, 19},
};

void FeedBabble(ScriptedPort& port, const Babble& babble, long long forUs) {
    Bytes bytes;
    while (static_cast<long long>(bytes.size()) * babble.gapUs < forUs)
        bytes.insert(bytes.end(), babble.pattern.begin(), babble.pattern.end());
    port.FeedSpaced(bytes, babble.gapUs);
}

TEST(BabblingLineTest, EveryReadEndsWithinItsBound) {
    for (const Babble& babble : kBabbles) {
        for (int limit : {0, 500, 1000, 2500}) {
            SCOPED_TRACE(std::string(babble.name) + ", first-byte limit " + std::to_string(limit));
            ScriptedPort port;
            Uart uart(port);
            ASSERT_TRUE(port.Open(QStringLiteral("COM1"), 115200));
            FeedBabble(port, babble, 10000000);
            FrameBuffer buffer{};
            EXPECT_EQ(uart.UartReadFrame(buffer.data(), limit, 500), 0);
            const long long hunt = Uart::kHuntLimits * LimitTicks(limit) * 100LL;
            // A frame begun just before the bound may still run to its end: six bytes 50 ms apart
            // allow 300 ms more. At 87 us the division gives 0 and the extra 100 ms covers it.
            const long long frameInProgress = babble.pattern.size() * babble.gapUs / 1000;
            EXPECT_GE(port.NowMs(), hunt);
            EXPECT_LE(port.NowMs(), hunt + frameInProgress + 100);
        }
    }
}

// The babble is on the line before the open and leaves no silent tick, so the time limit has to
// end the emptying. The open succeeds all the same.
TEST(BabblingLineTest, OpenStopsEmptyingTheInputAfterItsBound) {
    for (const Babble& babble : kBabbles) {
        SCOPED_TRACE(babble.name);
        ScriptedPort port;
        Uart uart(port);
        FeedBabble(port, babble, 10000000);
        EXPECT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
        EXPECT_TRUE(uart.IsOpen());
        EXPECT_GE(port.NowMs(), Uart::kFlushLimitMs);
        EXPECT_LE(port.NowMs(), Uart::kFlushLimitMs + 100);
    }
}

TEST_F(ReceiverTest, WriteStoresTheChecksumAndNeedsTheWholeFrame) {
    FrameBuffer& frame = uart.CommandFrame;
    const int length = FillFrame(frame.data(), CMD_BAUD, {0x04});
    EXPECT_TRUE(uart.UartWriteFrame(frame.data(), length));
    EXPECT_EQ(port.written, (Bytes{0x55, 0xAA, 0x01, 0x01, 0x04, 0x06}));

    port.writeLimit = 3;
    EXPECT_FALSE(uart.UartWriteFrame(frame.data(), length));
}

TEST_F(ReceiverTest, ClosedLinkSendsAndReadsNothing) {
    uart.UartClose();
    uart.UartClose();  // a second close does nothing
    FrameBuffer& frame = uart.CommandFrame;
    const int length = FillFrame(frame.data(), CMD_SYNC, {});
    EXPECT_FALSE(uart.UartWriteFrame(frame.data(), length));
    port.Feed(Frame(CMD_SYNC, {}));
    EXPECT_EQ(uart.UartReadFrame(frame.data(), 1000, 500), 0);
    EXPECT_EQ(port.NowMs(), 0);
    EXPECT_FALSE(uart.UartSetBaud(230400));
    EXPECT_TRUE(port.written.empty());
}

TEST(UartTest, OpenDropsWaitingBytesAndTakesATick) {
    ScriptedPort port;
    Uart uart(port);
    port.Feed(Bytes(600, 0x55));
    // These bytes come at 50 ms, so clearing the input once at time 0 would miss them; opening has
    // to keep reading through the tick.
    port.FeedAfterTicks(Bytes(10, 0xAA), 0.5);
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM3"), 115200));
    EXPECT_EQ(port.Pending(), 0u);
    EXPECT_GE(port.NowMs(), 100);
    EXPECT_EQ(port.PortName(), QStringLiteral("COM3"));
}

TEST(UartTest, FailedOpenLeavesTheLinkClosed) {
    ScriptedPort port;
    port.failOpen = true;
    Uart uart(port);
    EXPECT_FALSE(uart.UartOpen(QStringLiteral("COM5"), 115200));
    EXPECT_FALSE(uart.IsOpen());
}

TEST(UartTest, RefusedRateKeepsThePreviousOne) {
    ScriptedPort port;
    port.refusedBauds = {345600};
    Uart uart(port);
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
    const long long before = port.NowUs();
    EXPECT_TRUE(uart.UartSetBaud(230400));
    EXPECT_EQ(port.NowUs() - before, 2000);  // settles 2 ms after a change
    // After the refusal the port and the Uart both report 230400, the last accepted rate, not the
    // 115200 of the open.
    EXPECT_FALSE(uart.UartSetBaud(345600));
    EXPECT_EQ(port.Baud(), 230400);
    EXPECT_EQ(uart.Baud(), 230400);
}

TEST(UartTest, DelayOfNothingReturnsAtOnce) {
    ScriptedPort port;
    Uart uart(port);
    EXPECT_TRUE(uart.DelayMicroseconds(0));
    EXPECT_TRUE(uart.DelayMicroseconds(-5));
    EXPECT_EQ(port.NowUs(), 0);
    EXPECT_TRUE(uart.DelayMicroseconds(10000));
    EXPECT_EQ(port.NowUs(), 10000);
}

}  // namespace
