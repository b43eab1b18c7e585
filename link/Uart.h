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

    FrameBuffer CommandFrame{};

private:
    SerialPort& port_;
    int baud_ = 0;
};

// One request and its answer in `frame`: the request is frame bytes 0..3+L as filled by the
// caller; true when the answer is answerLength long and repeats the command.
bool UartExchange(Uart& uart, uint8_t* frame, int answerLength, int firstByteLimitMs,
                  int interByteLimitMs);
