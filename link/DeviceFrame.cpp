/*
 * Builds the frames sent to the module and turns the status of an exchange into a command's
 * result. A frame is laid out here except for its checksum byte, which is computed separately over
 * the finished bytes. On the way back, a status and the trouble the link met become an outcome, a
 * text and a machine-readable kind. Time limits are also converted here into counts of read ticks.
 */
#include "DeviceFrame.h"

#include <algorithm>

#include "SerialPort.h"

// The position in the list is the DeviceStatus value, so the order must follow the enum.
TextList DeviceStatusTexts() {
    return {
        TextOf("DeviceStatus", "Done!"),
        TextOf("DeviceStatus", "Failed: file error!"),
        TextOf("DeviceStatus", "Failed: module storage full!"),
        TextOf("DeviceStatus", "Failed: storage access error!"),
        TextOf("DeviceStatus", "Communication failed!"),
    };
}

Text PortFailureText(const QString& portName) {
    return TextOf("DeviceStatus", "%1 failed: cannot open serial port %2").Arg(portName).Kind("port-unavailable");
}

CommandResult PortFailure(const QString& portName) {
    return {CommandOutcome::kPortFailure, PortFailureText(portName)};
}

namespace {

// Every failed exchange reads the same in Chinese; English and the kind say what it met.
Text CommFailureText(LinkTrouble trouble) {
    // No argument is given for %1 here. A trouble of kNone reads as no answer, the same default
    // that StatusResult records.
    switch (trouble) {
    case LinkTrouble::kNone:
    case LinkTrouble::kNoAnswer:
        break;
    case LinkTrouble::kGarbled:
        return TextOf("DeviceStatus", "%1 failed: garbled answer from the module!").Kind("garbled-answer");
    case LinkTrouble::kWrongAnswer:
        return TextOf("DeviceStatus", "%1 failed: unexpected answer from the module!").Kind("wrong-answer");
    case LinkTrouble::kWriteFailed:
        return TextOf("DeviceStatus", "%1 failed: cannot write to the serial port!").Kind("write-failed");
    }
    return TextOf("DeviceStatus", "%1 failed: no answer from the module!").Kind("no-answer");
}

Text StatusText(DeviceStatus status, LinkTrouble trouble) {
    switch (status) {
    case kStatusOk: return TextOf("DeviceStatus", "%1: done!");
    case kStatusFileError: return TextOf("DeviceStatus", "%1 failed: file error!").Kind("file-error");
    case kStatusNoSpace: return TextOf("DeviceStatus", "%1 failed: module storage full!").Kind("no-room");
    case kStatusStorageError:
        return TextOf("DeviceStatus", "%1 failed: storage access error!").Kind("storage-error");
    // Only this status looks at trouble; the others have a text of their own.
    case kStatusCommFailure: break;
    }
    return CommFailureText(trouble);
}

}  // namespace

CommandResult StatusResult(DeviceStatus status, LinkTrouble trouble) {
    CommandResult result{status == kStatusOk ? CommandOutcome::kSuccess : CommandOutcome::kDeviceFailure,
                         StatusText(status, trouble)};
    // A failure whose exchange is not told counts as silence.
    if (status == kStatusCommFailure) result.trouble = trouble == LinkTrouble::kNone ? LinkTrouble::kNoAnswer : trouble;
    return result;
}

uint8_t FrameChecksum(const uint8_t* frame, int length) {
    uint8_t sum = 0;
    // Skips the two start bytes and the checksum's own place. A 6-byte CMD_BAUD frame with code 0
    // sums bytes 2 to 4: 1 + 1 + 0 = 2.
    for (int i = 2; i < length - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    return sum;
}

uint8_t* FillFrameHeader(uint8_t* frame, uint8_t command, int payloadLength) {
    frame[0] = kFrameStart1;
    frame[1] = kFrameStart2;
    frame[2] = command;
    // The length field is one byte, so payloadLength must stay within 0 to kMaxPayload.
    frame[3] = static_cast<uint8_t>(payloadLength);
    return frame + kPayloadOffset;
}

int FillFrame(uint8_t* frame, uint8_t command, const uint8_t* payload, int payloadLength) {
    // The header call returns the payload's place, which is where the copy goes. The buffer needs
    // room for payloadLength + 5 bytes.
    std::copy_n(payload, payloadLength, FillFrameHeader(frame, command, payloadLength));
    return payloadLength + kFrameOverhead;
}

int FillFrame(uint8_t* frame, uint8_t command, std::initializer_list<uint8_t> payload) {
    return FillFrame(frame, command, payload.begin(), static_cast<int>(payload.size()));
}

int LimitTicks(int limitMs) {
    // Adding one less than a tick rounds the division up: with 10 ms ticks, 25 ms gives 34 / 10 =
    // 3. The sum is made in long long so that a limit near the int maximum cannot overflow.
    long long ticks = (static_cast<long long>(limitMs) + SerialPort::kReadTickMs - 1) /
                      SerialPort::kReadTickMs;
    // A limit of 0 would give no ticks, so it is raised to one.
    return ticks < 1 ? 1 : static_cast<int>(ticks);
}
