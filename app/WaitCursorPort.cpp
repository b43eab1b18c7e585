/*
 * Ties the application's override cursor to the serial line: a successful open sets it, closing or
 * destruction takes it back.
 */
#include "WaitCursorPort.h"

#include <QCursor>
#include <QGuiApplication>

// The base is built before port_, so *port is read while the parameter still owns it.
WaitCursorPort::WaitCursorPort(std::unique_ptr<SerialPort> port)
    : ForwardingSerialPort(*port), port_(std::move(port)) {}

WaitCursorPort::~WaitCursorPort() {
    RestoreCursor();
}

bool WaitCursorPort::Open(const QString& name, int baud) {
    if (!port_->Open(name, baud)) return false;
    if (!cursorShown_) {  // one cursor per open line, never stacked
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        cursorShown_ = true;
    }
    return true;
}

void WaitCursorPort::Close() {
    port_->Close();
    RestoreCursor();
}

void WaitCursorPort::RestoreCursor() {
    if (!cursorShown_) return;
    cursorShown_ = false;
    QGuiApplication::restoreOverrideCursor();
}
