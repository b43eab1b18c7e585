// The in-process line between the serial layer and the simulated module.
#include <gtest/gtest.h>

#include "SimulatedPort.h"

namespace {

const QString kPort = QStringLiteral("COM1");

// The 5 is the full length of a sync frame, which has no payload.
bool Sync(Uart& uart) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_SYNC, {});
    return UartExchange(uart, frame, 5, 1000, 500);
}

TEST(SimulatedPortTest, AnswersOnTheVirtualClock) {
    SimulatedPort port;
    port.module.AddFault(*ParseModuleFault(QStringLiteral("delay=7")));
    Uart uart(port);
    ASSERT_TRUE(uart.UartOpen(kPort, 115200));
    const long long start = port.NowMs();
    EXPECT_TRUE(Sync(uart));
    // Seven ticks of 100 ms pass on the port's clock.
    EXPECT_EQ(port.NowMs() - start, 700);
}

// The module is left holding three bytes of a frame. The silent tick during the second open makes
// it drop them; otherwise the next sync would be read as the rest of that frame.
TEST(SimulatedPortTest, APauseEndsAHalfSentFrame) {
    SimulatedPort port;
    Uart uart(port);
    ASSERT_TRUE(uart.UartOpen(kPort, 115200));
    port.writeLimit = 3;
    EXPECT_FALSE(Sync(uart));
    uart.UartClose();
    port.writeLimit = -1;
    ASSERT_TRUE(uart.UartOpen(kPort, 115200));  // a silent read tick goes by
    EXPECT_TRUE(Sync(uart));
}

TEST(SimulatedPortTest, ADisconnectedModuleTakesThePortWithIt) {
    SimulatedPort port;
    port.module.AddFault(*ParseModuleFault(QStringLiteral("disconnect@2")));
    Uart uart(port);
    ASSERT_TRUE(uart.UartOpen(kPort, 115200));
    EXPECT_TRUE(Sync(uart));
    EXPECT_FALSE(Sync(uart));
    EXPECT_FALSE(Sync(uart));  // the write itself fails now
    // The frame that triggers the disconnection still counts as received; the third never reaches
    // the module. Reopening fails as well, so the port is gone for good.
    EXPECT_EQ(port.module.ReceivedCount(), 2);
    uart.UartClose();
    EXPECT_FALSE(uart.UartOpen(kPort, 115200));
}

}  // namespace
