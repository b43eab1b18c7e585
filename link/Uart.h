#pragma once

#include <QString>
#include <cstdint>

#include "DeviceFrame.h"
#include "SerialPort.h"

// Where a command finds the module: the port name the window offers ("COM3") and the rate.
struct PortSettings {
    QString name;
    int baud = 0;
};

// The link to the module: at most one port open, opened per user action and closed on every
// path before the result is shown. Owns CommandFrame, the buffer that requests and answers of
// every command but the file transfers share (those have their own, in transfer/).
class Uart {
public:
    static constexpr int kFlushChunk = 256;
    static constexpr int kBaudSettleUs = 2000;
    // Emptying the input at open ends after this long even if the line never falls silent.
    // What may legitimately still arrive is the tail of one answer: 260 bytes at most, under
    // 25 ms even at 115200 baud; a line still busy after a second is babbling.
    static constexpr int kFlushLimitMs = 1000;
    // The hunt for a frame start ends once this many first-byte limits have passed since the
    // call, however often dropped bytes renewed it. A module's answer starts within one limit
    // of the request; the second is slack for a start that the renewal after noise allows.
    // A frame already begun is not cut: its own 260 bytes and inter-byte limit bound it.
    static constexpr int kHuntLimits = 2;

    explicit Uart(SerialPort& port) : port_(port) {}

    bool UartOpen(const QString& portName, int baud);
    bool UartSetBaud(int baud);
    void UartClose();
    // Stores the checksum in the last byte and writes the frame in one call.
    bool UartWriteFrame(uint8_t* frame, int length);
    // Receives one frame from offset 0; returns its length, or 0 when a limit ran out. On a line
    // that keeps sending without forming a frame, it gives up kHuntLimits first-byte limits
    // after the call, plus the bytes of a frame still in progress then.
    int UartReadFrame(uint8_t* buffer, int firstByteLimitMs, int interByteLimitMs);
    bool DelayMicroseconds(int us);
    // Whether the last UartReadFrame received any byte: a garbled answer still means the module
    // is there, silence that it may be gone.
    bool HeardInLastRead() const { return heard_; }
    // What the last frame written or read met: kNone when it went through.
    LinkTrouble Trouble() const { return trouble_; }
    void SetTrouble(LinkTrouble trouble) { trouble_ = trouble; }

    bool IsOpen() const { return port_.IsOpen(); }
    int Baud() const { return baud_; }

    FrameBuffer CommandFrame{};

private:
    int ReadFrame(uint8_t* buffer, int firstByteLimitMs, int interByteLimitMs);

    SerialPort& port_;
    int baud_ = 0;
    bool heard_ = false;
    LinkTrouble trouble_ = LinkTrouble::kNone;
};

// A module status as the end of a command, a communication failure saying what the last
// exchange on `uart` met.
inline CommandResult StatusResult(DeviceStatus status, const Uart& uart) {
    return StatusResult(status, uart.Trouble());
}

// The one way frames are exchanged with the module, for every command.
// Writes the request filled in `frame` (bytes 0..3+L, the length taken from byte 3).
bool UartSendFrame(Uart& uart, uint8_t* frame);
// Receives the answer to `command` into `frame`; true when it is answerLength long and
// repeats the command.
bool UartReadAnswer(Uart& uart, uint8_t* frame, uint8_t command, int answerLength,
                    int firstByteLimitMs, int interByteLimitMs);
// One request and its answer in `frame`: UartSendFrame, then UartReadAnswer.
bool UartExchange(Uart& uart, uint8_t* frame, int answerLength, int firstByteLimitMs,
                  int interByteLimitMs);
