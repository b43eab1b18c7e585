#pragma once

#include <QSerialPort>
#include <QString>

#include "SerialPort.h"

// The real serial port, through Qt SerialPort.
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
    QString appDir_;
    QSerialPort port_;
};
