#pragma once

#include <QSerialPort>
#include <QString>
#include <array>

#include "SerialPort.h"

// The real serial port: Qt SerialPort opens and sets it up; on Unix the bytes go to and from
// the device directly.
class QtSerialPort : public SerialPort {
public:
    static constexpr int kQueueBytes = 16384;

    explicit QtSerialPort(QString appDir) : appDir_(std::move(appDir)) {}

    bool Open(const QString& name, int baud) override;
    bool SetBaud(int baud) override;
    int Write(const uint8_t* data, int size) override;
    int Read(uint8_t* data, int size) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }

private:
    // Hands over what the last read from the device brought and nobody took yet.
    int TakeBuffered(uint8_t* data, int size);

    QString appDir_;
    QSerialPort port_;
    std::array<uint8_t, kQueueBytes> inbox_{};
    int inboxAt_ = 0;
    int inboxSize_ = 0;
};
