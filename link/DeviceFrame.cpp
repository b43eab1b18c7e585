#include "DeviceFrame.h"

#include <algorithm>

#include "SerialPort.h"

const QStringList& DeviceStatusTexts() {
    static const QStringList texts{
        QStringLiteral("成功！"),
        QStringLiteral("失败：文件异常！"),
        QStringLiteral("失败：存储器空间不足！"),
        QStringLiteral("失败：存储器访问异常！"),
        QStringLiteral("通信失败！"),
    };
    return texts;
}

QString PortFailureText(const QString& portName) {
    return QStringLiteral("失败：无法访问计算机串口") + portName;
}

CommandResult PortFailure(const QString& portName) {
    return {CommandOutcome::kPortFailure, PortFailureText(portName)};
}

CommandResult StatusResult(DeviceStatus status) {
    return {status == kStatusOk ? CommandOutcome::kSuccess : CommandOutcome::kDeviceFailure,
            DeviceStatusTexts().at(status), status == kStatusCommFailure};
}

uint8_t FrameChecksum(const uint8_t* frame, int length) {
    uint8_t sum = 0;
    for (int i = 2; i < length - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    return sum;
}

uint8_t* FillFrameHeader(uint8_t* frame, uint8_t command, int payloadLength) {
    frame[0] = kFrameStart1;
    frame[1] = kFrameStart2;
    frame[2] = command;
    frame[3] = static_cast<uint8_t>(payloadLength);
    return frame + kPayloadOffset;
}

int FillFrame(uint8_t* frame, uint8_t command, const uint8_t* payload, int payloadLength) {
    std::copy_n(payload, payloadLength, FillFrameHeader(frame, command, payloadLength));
    return payloadLength + kFrameOverhead;
}

int FillFrame(uint8_t* frame, uint8_t command, std::initializer_list<uint8_t> payload) {
    return FillFrame(frame, command, payload.begin(), static_cast<int>(payload.size()));
}

int LimitTicks(int limitMs) {
    long long ticks = (static_cast<long long>(limitMs) + SerialPort::kReadTickMs - 1) /
                      SerialPort::kReadTickMs;
    return ticks < 1 ? 1 : static_cast<int>(ticks);
}
