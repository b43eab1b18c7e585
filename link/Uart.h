#pragma once

#include <QString>
#include <cstdint>

#include "DeviceFrame.h"
#include "SerialPort.h"

// The link to the module: at most one port open, opened per user action and closed on every
// path before the result is shown. Owns the two frame buffers that requests and answers share.
class Uart {
public:
    static constexpr int kFlushChunk = 256;
    static constexpr int kBaudSettleUs = 2000;

    explicit Uart(SerialPort& port) : port_(port) {}

    bool UartOpen(const QString& portName, int baud);
    bool UartSetBaud(int baud);
    void UartClose();
    // Stores the checksum in the last byte and writes the frame in one call.
    bool UartWriteFrame(uint8_t* frame, int length);
    // Receives one frame from offset 0; returns its length, or 0 when a limit ran out.
    int UartReadFrame(uint8_t* buffer, int firstByteLimitMs, int interByteLimitMs);
    bool DelayMicroseconds(int us);

    bool IsOpen() const { return port_.IsOpen(); }
    int Baud() const { return baud_; }

    FrameBuffer CommandFrame{};   // every command but the file transfers
    FrameBuffer TransferFrame{};  // the file transfer commands only

private:
    SerialPort& port_;
    int baud_ = 0;
};

// One request and its answer in `frame`: the request is frame bytes 0..3+L as filled by the
// caller; true when the answer is answerLength long and repeats the command.
bool UartExchange(Uart& uart, uint8_t* frame, int answerLength, int firstByteLimitMs,
                  int interByteLimitMs);
