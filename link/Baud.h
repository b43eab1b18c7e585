#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "Uart.h"

// The module's rates in the order of the rate lists; a rate's code in CMD_BAUD is its
// position plus 1, and code 0 asks for an answer without changing anything.
constexpr std::array<int, 4> kModuleBaudRates{115200, 230400, 345600, 518400};
constexpr uint8_t kBaudProbeCode = 0;
constexpr int kBaudAnswerLength = 6;
constexpr int kBaudProbeFirstByteMs = 500;
constexpr int kBaudProbeInterByteMs = 500;
constexpr int kBaudSwitchFirstByteMs = 1000;
constexpr int kBaudSwitchInterByteMs = 500;
constexpr int kBaudProbePauseUs = 1000;    // between two rates tried
constexpr int kBaudSwitchSettleUs = 10000;  // after the port is closed on a switch

inline int BaudCode(int index) { return index + 1; }
// The rate a switch code stands for, or 0 when the code names none.
int BaudOfCode(int code);

struct BaudDetection {
    enum Outcome { kPortFailure, kNotFound, kFound };
    Outcome outcome = kNotFound;
    int index = -1;  // of the first rate answered, when found
};

// Opens the port and probes each rate in list order; the first answer wins.
BaudDetection DetectModuleBaud(Uart& uart, const QString& portName, const std::vector<int>& rates);

enum class BaudSwitch { kPortFailure, kCommFailure, kSuccess };

// Tells the module at currentBaud to switch to the rate of targetIndex (0..3).
BaudSwitch SetModuleBaud(Uart& uart, const QString& portName, int currentBaud, int targetIndex);
