// The real port layer against a pseudo-terminal standing in for the adapter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "LineRate.h"
#include "PortName.h"
#include "QtSerialPort.h"
#include "Uart.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sets up a pseudo-terminal pair: the master is the module's end, and the slave is the device the
// port layer opens. The link ports/COM1 in a temporary folder leads the port layer to the slave.
class PtyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        appDir = folder.path() + QStringLiteral("/");
        char name[256] = {};
        // openpty also fills in the path of the slave device, which becomes the target of the
        // link.
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        ASSERT_TRUE(QDir(appDir).mkdir(QStringLiteral("ports")));
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), appDir + QStringLiteral("ports/COM1")));
        // A serial line neither echoes nor edits: start the pseudo-terminal raw.
        termios raw{};
        ASSERT_EQ(tcgetattr(slave, &raw), 0);
        // Without raw mode the terminal would echo what the test sends back to it and could alter
        // control bytes in the frames.
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
        // A read with nothing waiting returns at once and does not block the test.
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    // gtest calls this even when SetUp has failed. Descriptors that were not opened are still -1,
    // and closing that merely returns an error.
    void TearDown() override {
        close(slave);
        close(master);
    }

    // What the program wrote, as seen at the module's end.
    Bytes Drain() {
        Bytes got;
        pollfd wait{master, POLLIN, 0};
        // Reading ends once nothing has arrived for 200 ms, so a frame that comes in several
        // pieces is still collected whole.
        while (poll(&wait, 1, 200) > 0) {
            uint8_t chunk[512];
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
    // The count is checked because a short write would send the port layer half a frame.
    void Send(const Bytes& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    QTemporaryDir folder;
    QString appDir;
    int master = -1;
    // Kept open for the whole test, so the terminal outlives the port's own opening and its
    // settings can be read before and after.
    int slave = -1;
};

TEST_F(PtyLinkTest, PortNamesFollowTheLinkFolder) {
    EXPECT_EQ(SerialDevicePath(appDir, QStringLiteral("COM1")), appDir + QStringLiteral("ports/COM1"));
    // With no link of that name, COM followed by a number becomes the system's serial device one
    // lower, as those count from 0.
    EXPECT_EQ(SerialDevicePath(appDir, QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(SerialDevicePath(appDir, QStringLiteral("COM16")), QStringLiteral("/dev/ttyS15"));
}

TEST_F(PtyLinkTest, OpensAtEveryRateAndRoundTripsFrames) {
    termios before{};
    // The settings before the open, kept for the comparison at the end.
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    QtSerialPort port(appDir);
    Uart uart(port);
    // This is a complete frame with a correct sum, so it would be delivered as an answer if the
    // open did not discard old input.
    Send({0x55, 0xAA, 0x07, 0x00, 0x07});  // left over from before the open
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
    // The rate is read from the master side, so it shows what reached the terminal and not what
    // the port object remembers. The two rates below have no constant of their own in termios.
    EXPECT_EQ(PtyLineRate(master), 115200);
    EXPECT_TRUE(uart.UartSetBaud(345600));
    EXPECT_EQ(PtyLineRate(master), 345600);
    EXPECT_TRUE(uart.UartSetBaud(518400));
    EXPECT_EQ(PtyLineRate(master), 518400);

    FrameBuffer& frame = uart.CommandFrame;
    // FillFrame builds the frame in the buffer and its result is passed on as the length to write.
    // For this command with one byte 0 that is six bytes, the sum being 1 + 1 + 0 = 2.
    ASSERT_TRUE(uart.UartWriteFrame(frame.data(), FillFrame(frame.data(), CMD_BAUD, {0x00})));
    EXPECT_EQ(Drain(), (Bytes{0x55, 0xAA, 0x01, 0x01, 0x00, 0x02}));

    const Bytes answer{0x55, 0xAA, 0x01, 0x01, 0x00, 0x02};
    Send(answer);
    ASSERT_EQ(uart.UartReadFrame(frame.data(), 1000, 500), 6);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 6), answer);
    // The stale frame from before the open never showed up.
    EXPECT_EQ(uart.UartReadFrame(frame.data(), 100, 100), 0);
    uart.UartClose();
    // Closing a second time must do no harm.
    uart.UartClose();
    EXPECT_FALSE(uart.IsOpen());

    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);  // the line's own settings are back
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PtyLinkTest, OnePortIsNotOpenedTwice) {
    // Two separate objects on the same device: the second is refused while the first holds it, and
    // the refusal does not prevent its later open.
    QtSerialPort first(appDir);
    QtSerialPort second(appDir);
    ASSERT_TRUE(first.Open(QStringLiteral("COM1"), 115200));
    EXPECT_FALSE(second.Open(QStringLiteral("COM1"), 115200));
    first.Close();
    EXPECT_TRUE(second.Open(QStringLiteral("COM1"), 115200));
    second.Close();
}

TEST_F(PtyLinkTest, MissingPortFailsToOpen) {
    // The link itself exists but its target does not, so the name resolves and the open is what
    // fails.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/tty"), appDir + QStringLiteral("ports/COM9")));
    QtSerialPort port(appDir);
    Uart uart(port);
    EXPECT_FALSE(uart.UartOpen(QStringLiteral("COM9"), 115200));
    EXPECT_FALSE(uart.IsOpen());
    // Setting a rate on a port that is not open fails.
    EXPECT_FALSE(uart.UartSetBaud(115200));
}

// Each failed open has its reason, and Qt's or the system's own words beside it.
TEST_F(PtyLinkTest, AFailedOpenSaysWhy) {
    using E = QtSerialPort::OpenError;
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/tty"), appDir + QStringLiteral("ports/COM9")));
    // Opening a temporary QFile for writing creates an empty ordinary file, closed again at the
    // end of the statement.
    ASSERT_TRUE(QFile(appDir + QStringLiteral("file")).open(QIODevice::WriteOnly));
    QtSerialPort holder(appDir);
    ASSERT_TRUE(holder.Open(QStringLiteral("COM1"), 115200));
    QtSerialPort other(appDir);
    EXPECT_FALSE(other.Open(QStringLiteral("COM1"), 115200));
    EXPECT_EQ(other.LastOpenError(), E::kBusy);
    // Released here, because the COM1 case below has to get as far as opening the device.
    holder.Close();

    const struct {
        QString name;
        int baud;
        E error;
    } cases[] = {
        {QStringLiteral("COM9"), 115200, E::kMissing},
        {appDir + QStringLiteral("file"), 115200, E::kNotSerial},
        {QStringLiteral("/dev/null"), 115200, E::kNotSerial},
        {QStringLiteral("COM1"), -1, E::kSetupFailed},  // opens, then refuses the rate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A new port for each case, so a reason cannot be left over from the case before.
        QtSerialPort port(appDir);
        EXPECT_FALSE(port.Open(c.name, c.baud));
        // This matters most for the refused rate, where the device was already open and has to be
        // closed again.
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenError(), c.error);
        EXPECT_FALSE(port.LastOpenDetail().isEmpty());
    }
    // A failure is not carried into the next open.
    QtSerialPort port(appDir);
    // The same object fails first and then succeeds, so both the reason and its detail have to be
    // cleared by the second open.
    EXPECT_FALSE(port.Open(QStringLiteral("COM1"), -1));
    ASSERT_TRUE(port.Open(QStringLiteral("COM1"), 115200));
    EXPECT_EQ(port.LastOpenError(), E::kNone);
    EXPECT_TRUE(port.LastOpenDetail().isEmpty());
}

}  // namespace
