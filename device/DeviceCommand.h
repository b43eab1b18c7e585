#pragma once

#include <QString>

#include "CommandOutcome.h"
#include "DeviceFrame.h"
#include "Uart.h"
#include "Ui.h"

// What a module command on the 串口通信管理设备 page hands over: the caption that goes in front
// of every message it shows, and where the module is.
struct DeviceCommand {
    QString caption;
    PortSettings port;

    QString PortFailure() const { return caption + PortFailureText(port.name); }
    QString Status(DeviceStatus status) const { return caption + DeviceStatusTexts().at(status); }
    // Shows the status after the caption; how the command ended.
    CommandOutcome Report(Ui& ui, DeviceStatus status) const {
        ui.ShowMessage(Status(status));
        return status == kStatusOk ? CommandOutcome::kSuccess : CommandOutcome::kDeviceFailure;
    }
};

// Every module command reads its answer with these limits.
constexpr int kDeviceFirstByteMs = 1000;
constexpr int kDeviceInterByteMs = 500;
