#pragma once

#include <QStringList>
#include <array>
#include <cstdint>

#include "CommandResult.h"

// Frame: 55 AA command length payload... checksum (low 8 bits of command + length + payload).
constexpr uint8_t kFrameStart1 = 0x55;
constexpr uint8_t kFrameStart2 = 0xAA;
constexpr uint8_t kMaxCommand = 0x0F;
constexpr int kFrameOverhead = 5;              // start bytes, command, length, checksum
constexpr int kMaxPayload = 255;
constexpr int kMaxFrameLength = kMaxPayload + kFrameOverhead;  // 260
constexpr int kPayloadOffset = 4;
constexpr int kFrameBufferSize = 300;

using FrameBuffer = std::array<uint8_t, kFrameBufferSize>;

constexpr uint8_t CMD_BAUD = 0x01;
constexpr uint8_t CMD_STORAGE_INFO = 0x02;
constexpr uint8_t CMD_PLAY = 0x03;
constexpr uint8_t CMD_READ_DIR = 0x04;
constexpr uint8_t CMD_FILE_BEGIN = 0x05;
constexpr uint8_t CMD_PAGE_DATA = 0x06;
constexpr uint8_t CMD_SYNC = 0x07;
constexpr uint8_t CMD_FILE_DELETE = 0x08;
constexpr uint8_t CMD_FORMAT = 0x09;
constexpr uint8_t CMD_PAGE_DATA_RAPID = 0x0E;
constexpr uint8_t CMD_READ_INDEX = 0x0F;

// Result of one device operation: 0..3 come from the module, 4 is the PC's own verdict.
enum DeviceStatus : int {
    kStatusOk = 0,
    kStatusFileError = 1,
    kStatusNoSpace = 2,
    kStatusStorageError = 3,
    kStatusCommFailure = 4,
};

// The five status texts in code order, as the window's hidden ListFileError holds them.
TextList DeviceStatusTexts();

// What every device command says, after its caption, when the port cannot be opened.
Text PortFailureText(const QString& portName);
CommandResult PortFailure(const QString& portName);

// A module status as the end of a command: a success or a device failure, with its text (which
// follows the caption). A communication failure says what the exchange met.
CommandResult StatusResult(DeviceStatus status, LinkTrouble trouble = LinkTrouble::kNone);

// Checksum over bytes 2 .. length-2 of a whole frame of `length` bytes.
uint8_t FrameChecksum(const uint8_t* frame, int length);

// Writes start bytes, command and payload length; returns where the payload goes.
uint8_t* FillFrameHeader(uint8_t* frame, uint8_t command, int payloadLength);
// Writes start bytes, command, length and payload; returns the whole frame length
// (the checksum byte itself is filled in when the frame is written).
int FillFrame(uint8_t* frame, uint8_t command, const uint8_t* payload, int payloadLength);
int FillFrame(uint8_t* frame, uint8_t command, std::initializer_list<uint8_t> payload);

// A time limit in ms as a number of empty read ticks: rounded up, at least one.
int LimitTicks(int limitMs);

// The module's status in an answer: the low two bits of payload byte 0.
inline DeviceStatus AnswerStatus(const uint8_t* frame) {
    return static_cast<DeviceStatus>(frame[kPayloadOffset] & 3);
}
