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

    // Why the last Open failed.
    enum class OpenError {
        kNone,
        kMissing,
        kBusy,
        kPermission,
        kNotSerial,    // no terminal device: a file, a pipe, /dev/null
        kSetupFailed,  // it opened, but refused the rate or the line settings
        kOther,        // anything else; the detail says what
    };

    explicit QtSerialPort(QString appDir) : appDir_(std::move(appDir)) {}

    // The device a port name opens, links resolved: one name (and one lock) per device.
    static QString DevicePath(const QString& appDir, const QString& name);

    bool Open(const QString& name, int baud) override;
    bool SetBaud(int baud) override;
    int Write(const uint8_t* data, int size) override;
    int Read(uint8_t* data, int size) override;
    void Close() override;
    bool IsOpen() const override { return port_.isOpen(); }
    OpenError LastOpenError() const { return openError_; }
    // The system's or Qt's own words for the last failed Open, for logs and JSON; may be empty.
    const QString& LastOpenDetail() const { return openDetail_; }

private:
    // Hands over what the last read from the device brought and nobody took yet.
    int TakeBuffered(uint8_t* data, int size);
    OpenError ClassifyOpenFailure(const QString& device) const;
    bool OpenFailed(OpenError error, const QString& detail);

    QString appDir_;
    QSerialPort port_;
    std::array<uint8_t, kQueueBytes> inbox_{};
    int inboxAt_ = 0;
    int inboxSize_ = 0;
    OpenError openError_ = OpenError::kNone;
    QString openDetail_;
};
