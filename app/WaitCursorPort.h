#pragma once

#include <memory>

#include "SerialPort.h"

// Forwards to the real port and shows the wait cursor for as long as the line is open, so
// every device command shows why clicks go unanswered. The commands close the port before
// their result message, so message boxes keep the normal cursor.
class WaitCursorPort : public ForwardingSerialPort {
public:
    explicit WaitCursorPort(std::unique_ptr<SerialPort> port);
    ~WaitCursorPort() override;

    bool Open(const QString& name, int baud) override;
    void Close() override;

private:
    void RestoreCursor();

    std::unique_ptr<SerialPort> port_;
    bool cursorShown_ = false;
};
