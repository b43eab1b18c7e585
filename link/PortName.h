#pragma once

#include <QString>

// The device behind a port name of the list ("COM1" .. "COM16").
// Windows opens COMn as it is. Elsewhere COMn is appDir + "ports/COMn" when that exists
// (a link the user makes to the adapter), else /dev/ttyS(n-1).
QString SerialDevicePath(const QString& appDir, const QString& portName);
