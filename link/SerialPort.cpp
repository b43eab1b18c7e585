#include "SerialPort.h"

#include <chrono>

void SerialPort::Wait(int microseconds) {
    // Spins rather than sleeps: the delays are a few milliseconds and must not be stretched.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

long long SerialPort::NowUs() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
