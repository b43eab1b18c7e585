// Playing files on the module: the request bytes and how the answer is judged.
#include <gtest/gtest.h>

#include "DeviceFixtures.h"
#include "Playback.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"

namespace playback_test {

using devicetest::Bytes;
using devicetest::Frame;

const QString kCaption = QStringLiteral("串口播放多文件");
const DeviceCommand kCommand{kCaption, {QStringLiteral("COM2"), 230400}};

// The selection the play group box starts with.
PlaySelection StartUp() {
    // The files are control indexes counted from 0, so index 0 is file 1 and the eight slots play
    // files 1 to 8. The 20 is the pause in tenths of a second.
    return {0, 1, 20, {0, 1, 2, 3, 4, 5, 6, 7}};
}

// Lays a request out in the order it goes over the wire: volume, repeat and interval, then one
// byte per slot. With eight slots that is 11 bytes, the 0x0B in the length byte of the frame
// checked below.
Bytes Payload(const PlayRequest& request) {
    Bytes payload(3 + kPlaySlots);
    payload[0] = request.volume;
    payload[1] = request.repeat;
    payload[2] = request.interval;
    std::copy(request.files.begin(), request.files.end(), payload.begin() + 3);
    return payload;
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Files 1 to 8 are what the start-up selection plays and 17 is the single file. File 9 is
        // left out on purpose: a test below needs a number the module does not hold.
        for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 17, 240})
            ASSERT_TRUE(port.module.Store().Put(number, Bytes(256, 1)));
    }
    // The text has to parse, because the result is dereferenced at once. Faults stay in the module
    // until ClearFaults.
    void Fault(const char* text) { port.module.AddFault(*ParseModuleFault(QLatin1String(text))); }

    SimulatedPort port{230400};
    Uart uart{port};
    ScriptedUi ui;
};

TEST(PlayRequestTest, TheStartUpSelection) {
    EXPECT_EQ(Payload(MultiFilePlay(StartUp())),
              (Bytes{0x00, 0x01, 0x14, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
}

TEST(PlayRequestTest, EachControlIndexGoesStraightIntoItsByte) {
    PlaySelection selection = StartUp();
    selection.volume = 3;
    selection.repeat = 10;   // 无限次
    selection.interval = 0;  // 0秒
    // File bytes are the index plus one, unlike the three control bytes: index 239 becomes file
    // 240, and index 240, the entry for playing nothing, becomes 241.
    selection.files = {239, 240, 240, 0, 238, 240, 1, 240};  // "240", then 不播放 and others
    EXPECT_EQ(Payload(MultiFilePlay(selection)),
              (Bytes{3, 10, 0, 240, 241, 241, 1, 239, 241, 2, 241}));
    selection.repeat = 0;      // 0停止
    selection.interval = 255;  // 25.5秒
    const Bytes payload = Payload(MultiFilePlay(selection));
    EXPECT_EQ(payload[1], 0);
    EXPECT_EQ(payload[2], 255);
}

TEST(PlayRequestTest, OneFileOnceAfterTwoSeconds) {
    // The 2 passed in is the volume and lands in the first byte. The two seconds are the 20 in the
    // third byte, which the caller does not choose. Unused slots hold 0 here, not 241.
    EXPECT_EQ(Payload(SingleFilePlay(17, 2)), (Bytes{2, 1, 20, 17, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PlaybackTest, SendsOneSixteenByteFrameAndReportsTheModulesStatus) {
    PlayCommand(ui, uart, MultiFilePlay(StartUp()), kCommand);
    // Two start bytes, command 3, length 11, the payload and a checksum. The checksum is the sum
    // from the command byte on: 3 + 11 + 0 + 1 + 20 + (1 + ... + 8 = 36) = 71 = 0x47.
    EXPECT_EQ(port.written, (Bytes{0x55, 0xAA, 0x03, 0x0B, 0x00, 0x01, 0x14, 0x01, 0x02, 0x03,
                                   0x04, 0x05, 0x06, 0x07, 0x08, 0x47}));
    EXPECT_EQ(port.PortName(), QStringLiteral("COM2"));
    EXPECT_EQ(port.Baud(), 230400);
    EXPECT_EQ(port.module.LastPlay(), Payload(MultiFilePlay(StartUp())));
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("成功！")});
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PlaybackTest, OnlyTheLowTwoBitsOfTheAnswerCount) {
    // The answer is masked with 3: 5 gives 1 (file error), 4 gives 0 (success) and 0xFE gives 2
    // (no space).
    Fault("status:3=5");
    PlayCommand(ui, uart, SingleFilePlay(17, 0), kCommand);
    port.module.ClearFaults();
    Fault("status:3=4");
    PlayCommand(ui, uart, SingleFilePlay(17, 0), kCommand);
    Fault("status:3=0xFE");
    PlayCommand(ui, uart, SingleFilePlay(17, 0), kCommand);
    EXPECT_EQ(ui.messages, (QStringList{kCaption + QStringLiteral("失败：文件异常！"),
                                        kCaption + QStringLiteral("成功！"),
                                        kCaption + QStringLiteral("失败：存储器空间不足！")}));
}

TEST_F(PlaybackTest, TheModuleRefusesAFileItDoesNotHold) {
    PlayCommand(ui, uart, SingleFilePlay(9, 0), kCommand);
    EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("失败：文件异常！")});
}

TEST_F(PlaybackTest, AnswersOfAnotherLengthOrCommandAreCommunicationFailures) {
    for (const char* fault : {"length:3", "command:3=4", "checksum:3", "silent:3", "delay:3=11"}) {
        SCOPED_TRACE(fault);
        // Without this the faults would pile up and a case could pass because of an earlier one.
        port.module.ClearFaults();
        Fault(fault);
        ui.messages.clear();
        PlayCommand(ui, uart, MultiFilePlay(StartUp()), kCommand);
        EXPECT_EQ(ui.messages, QStringList{kCaption + QStringLiteral("通信失败！")});
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(PlaybackScriptedTest, AnAnswerWithTwoPayloadBytesIsAFailure) {
    devicetest::AnsweringPort port;
    Uart uart(port);
    ScriptedUi ui;
    // The first call finds the port closed and uses up no answer, so the two-byte answer goes to
    // the second call and the 0x07 to the third, where 7 & 3 = 3 is the storage error.
    port.answers = {Frame(CMD_PLAY, {0x00, 0x00}), Frame(CMD_PLAY, {0x07})};
    EXPECT_EQ(DevicePlay(uart, SingleFilePlay(1, 0)), kStatusCommFailure);  // the port is closed
    ASSERT_TRUE(uart.UartOpen(QStringLiteral("COM1"), 115200));
    EXPECT_EQ(DevicePlay(uart, SingleFilePlay(1, 0)), kStatusCommFailure);
    EXPECT_EQ(DevicePlay(uart, SingleFilePlay(1, 0)), kStatusStorageError);
}


TEST_F(PlaybackTest, TheDoubleClickPlaysTheSelectedFileOnceUnderItsOwnCaption) {
    // File number 0 means nothing is selected: the command ends before opening the port and shows
    // no message.
    EXPECT_EQ(PlaySingleFileCommand(ui, uart, 0, 2, kCommand.port).outcome, CommandOutcome::kNothing);
    EXPECT_EQ(port.opens, 0);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(PlaySingleFileCommand(ui, uart, 17, 2, kCommand.port).outcome, CommandOutcome::kSuccess);
    EXPECT_EQ(port.module.LastPlay(), (Bytes{2, 1, 20, 17, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("串口播放单文件成功！")});
}

}  // namespace playback_test
