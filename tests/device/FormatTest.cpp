// Formatting the module's store.
#include <gtest/gtest.h>

#include "DeviceFixtures.h"
#include "Format.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"

namespace format_test {

using devicetest::Bytes;
using devicetest::Frame;

const QString kCaption = QStringLiteral("串口格式化设备");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM1"), 115200}};
const QString kQuestion = QStringLiteral("串口格式化设备将删除所有已下载的音频文件，继续吗？");

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One stored file gives the tests something to lose: the count must fall to 0 after a
        // format and stay 1 after a refusal.
        ASSERT_TRUE(port.module.Store().Put(4, Bytes(300, 1)));
        ui.answers = {true};
    }

    SimulatedPort port;
    Uart uart{port};
    ScriptedUi ui;
};

TEST_F(FormatTest, AsksThenSendsOneEmptyFrame) {
    FormatCommand(ui, uart, kCommand);
    EXPECT_EQ(ui.questions, QStringList{kQuestion});
    // Compares everything written, so a sync or any other frame before the format would fail the
    // test. The payload is empty, which makes the checksum 09 + 00 = 09.
    EXPECT_EQ(port.written, (Bytes{0x55, 0xAA, 0x09, 0x00, 0x09}));
    EXPECT_EQ(port.module.Store().FileCount(), 0);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(FormatTest, CancelSendsNothing) {
    ui.answers = {false};
    FormatCommand(ui, uart, kCommand);
    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(port.module.Store().FileCount(), 1);
}

TEST_F(FormatTest, AnAnswerWithAPayloadIsAFailureEvenForCommand9) {
    port.module.AddFault(*ParseModuleFault(QStringLiteral("length:9")));
    FormatCommand(ui, uart, kCommand);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
    EXPECT_FALSE(port.IsOpen());
}

TEST(DeviceFormatTest, JudgesLengthAndCommandOnly) {
    devicetest::AnsweringPort port;
    Uart uart(port);
    // DeviceFormat is called directly here, without the command around it that opens the port.
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
    // One answer for each call, in order: a payload where none belongs, another command, no answer
    // at all, and a proper one. The proper answer comes last to show that earlier failures do not
    // linger.
    port.answers = {Frame(CMD_FORMAT, {0x00}), Frame(CMD_SYNC, {}), std::nullopt,
                    Frame(CMD_FORMAT, {})};
    EXPECT_EQ(DeviceFormat(uart), kStatusCommFailure);
    EXPECT_EQ(DeviceFormat(uart), kStatusCommFailure);
    EXPECT_EQ(DeviceFormat(uart), kStatusCommFailure);
    EXPECT_EQ(DeviceFormat(uart), kStatusOk);
}


}  // namespace format_test
