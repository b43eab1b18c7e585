/*
 * Opens the Uart on construction and closes it on destruction, even after a failed open.
 */
#include "PortSession.h"

PortSession::PortSession(Uart& uart, const PortSettings& port)
    : uart_(uart), name_(port.name), open_(uart.UartOpen(port.name, port.baud)) {}

PortSession::~PortSession() {
    uart_.UartClose();
}
