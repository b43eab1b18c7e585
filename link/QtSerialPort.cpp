#include "QtSerialPort.h"

#include <QDeadlineTimer>

#include "PortName.h"

bool QtSerialPort::Open(const QString& name, int baud) {
    if (port_.isOpen()) port_.close();
    port_.setPortName(SerialDevicePath(appDir_, name));
    // Qt restores the saved settings at close and opens the device exclusively (lock file and TIOCEXCL on Unix, no sharing on Windows).
    if (!port_.open(QIODevice::ReadWrite)) return false;
    const bool configured = port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8) &&
                            port_.setParity(QSerialPort::NoParity) &&
                            port_.setStopBits(QSerialPort::OneStop) &&
                            port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        port_.close();
        return false;
    }
    port_.setReadBufferSize(kQueueBytes);
    // Modem lines are held inactive where the device has them; a pseudo-terminal has none.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    return true;
}

bool QtSerialPort::SetBaud(int baud) {
    return port_.isOpen() && port_.setBaudRate(baud);
}

int QtSerialPort::Write(const uint8_t* data, int size) {
    if (!port_.isOpen()) return -1;
    const qint64 queued = port_.write(reinterpret_cast<const char*>(data), size);
    if (queued < 0) return -1;
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(1000)) break;
    }
    return static_cast<int>(queued - port_.bytesToWrite());
}

int QtSerialPort::Read(uint8_t* data, int size) {
    if (!port_.isOpen()) return -1;
    QDeadlineTimer tick(kReadTickMs);
    while (port_.bytesAvailable() < size && !tick.hasExpired()) {
        if (!port_.waitForReadyRead(static_cast<int>(tick.remainingTime()))) break;
    }
    return static_cast<int>(port_.read(reinterpret_cast<char*>(data), size));
}

void QtSerialPort::Close() {
    port_.close();
}
