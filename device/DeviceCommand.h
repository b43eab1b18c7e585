#pragma once

#include "CommandResult.h"
#include "DeviceFrame.h"
#include "PortSession.h"
#include "Uart.h"
#include "Ui.h"

// What a module command on the 串口通信管理设备 page hands over: the caption that goes in front
// of every message it shows, and where the module is.
struct DeviceCommand {
    Text caption;
    PortSettings port;

    // Ends the command: shows the caption and the result's text.
    CommandResult Show(Ui& ui, const CommandResult& result) const {
        return ::Show(ui, caption, result);
    }
};

// Every module command reads its answer with these limits.
constexpr int kDeviceFirstByteMs = 1000;
constexpr int kDeviceInterByteMs = 500;
