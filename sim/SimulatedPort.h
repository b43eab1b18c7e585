#pragma once

#include "ModuleEngine.h"
#include "ScriptedPort.h"

// The simulated module on the other end of a virtual line: every write reaches the engine at
// the port's current rate, and its answers arrive on the virtual clock.
class SimulatedPort : public ScriptedPort {
public:
    explicit SimulatedPort(int moduleBaud = kModuleBaudRates[0]) : module(moduleBaud) {}

    ModuleEngine module;

    // A module that has gone away takes the device with it.
    bool Open(const QString& name, int baud) override;
    int Write(const uint8_t* data, int size) override;

protected:
    void OnWritten(const uint8_t* data, int size) override;

private:
    static constexpr long long kIdleUs = 50000;  // a pause that ends a half-sent frame
    long long lastWriteUs_ = 0;
};
