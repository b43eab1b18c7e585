#include "WaitCursorPort.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursorPort::WaitCursorPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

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

bool WaitCursorPort::SetBaud(int baud) {
    return port_->SetBaud(baud);
}

int WaitCursorPort::Write(const uint8_t* data, int size) {
    return port_->Write(data, size);
}

int WaitCursorPort::Read(uint8_t* data, int size) {
    return port_->Read(data, size);
}

void WaitCursorPort::Close() {
    port_->Close();
    RestoreCursor();
}

bool WaitCursorPort::IsOpen() const {
    return port_->IsOpen();
}

void WaitCursorPort::Wait(int microseconds) {
    port_->Wait(microseconds);
}

void WaitCursorPort::RestoreCursor() {
    if (!cursorShown_) return;
    cursorShown_ = false;
    QGuiApplication::restoreOverrideCursor();
}
