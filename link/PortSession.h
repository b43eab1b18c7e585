#pragma once

#include "CommandResult.h"
#include "Uart.h"

// One command's hold on the serial port: opened when the session is made, closed when it ends,
// so that no path of a command (an early return, an exception) leaves the line open.
class PortSession {
public:
    PortSession(Uart& uart, const PortSettings& port);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    bool IsOpen() const { return open_; }
    // How the command ends when the port could not be opened.
    CommandResult Failure() const { return PortFailure(name_); }

private:
    Uart& uart_;
    QString name_;
    bool open_;
};

// Runs `exchange` (returning a CommandResult) on the open port and closes the port again before
// the caller shows the result; a port that cannot be opened ends the command at once.
template <typename Exchange>
CommandResult OnPort(Uart& uart, const PortSettings& port, Exchange exchange) {
    const PortSession session(uart, port);
    if (!session.IsOpen()) return session.Failure();
    return exchange();
}
