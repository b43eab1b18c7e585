/*
 * Connects the scripted port to the module engine: accepted writes go in, answers come back as
 * scheduled input.
 */
#include "SimulatedPort.h"

bool SimulatedPort::Open(const QString& name, int baud) {
    if (module.Disconnected()) return false;
    return ScriptedPort::Open(name, baud);
}

int SimulatedPort::Write(const uint8_t* data, int size) {
    if (module.Disconnected()) return -1;
    return ScriptedPort::Write(data, size);
}

void SimulatedPort::OnWritten(const uint8_t* data, int size) {
    // Reported before the new bytes, so they do not continue a stale half frame.
    if (NowUs() - lastWriteUs_ >= kIdleUs) module.LineIdle();
    lastWriteUs_ = NowUs();
    for (const ModuleAnswer& answer : module.Receive(data, size, Baud()))
        Feed(answer.bytes, answer.delayTicks * kTickUs);
}
