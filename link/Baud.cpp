/*
 * Finds the module's baud rate and switches it, using one command for both: code 0 only asks for
 * an answer, and higher codes select a rate. Each operation holds the port through its own
 * PortSession, and an exchange counts only when the module echoes the code sent.
 */
#include "Baud.h"

#include "PortSession.h"

namespace {

// One CMD_BAUD exchange in CommandFrame: true when the answer echoes the code.
bool BaudExchange(Uart& uart, uint8_t code, int firstByteMs, int interByteMs) {
    // The request and the answer share this buffer, so the code is compared with frame only after
    // the exchange.
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_BAUD, {code});
    if (!UartExchange(uart, frame, kBaudAnswerLength, firstByteMs, interByteMs)) return false;
    if (frame[kPayloadOffset] == code) return true;
    uart.SetTrouble(LinkTrouble::kWrongAnswer);
    return false;
}

}  // namespace

int BaudOfCode(int code) {
    // Code 2 gives index 1, 230400; the probe code 0 gives index -1 and so returns 0.
    const int index = code - 1;
    return index >= 0 && index < static_cast<int>(kModuleBaudRates.size())
               ? kModuleBaudRates[index]
               : 0;
}

BaudDetection DetectModuleBaud(Uart& uart, const QString& portName, const std::vector<int>& rates) {
    BaudDetection result;
    const PortSession session(uart, {portName, kModuleBaudRates[0]});
    if (!session.IsOpen()) {
        result.outcome = BaudDetection::kPortFailure;
        return result;
    }
    for (int i = 0; i < static_cast<int>(rates.size()); ++i) {
        // A rate the port refuses is skipped like one that stays silent.
        if (uart.UartSetBaud(rates[i]) &&
            BaudExchange(uart, kBaudProbeCode, kBaudProbeFirstByteMs, kBaudProbeInterByteMs)) {
            result.outcome = BaudDetection::kFound;
            // An index into the caller's rates, not into kModuleBaudRates.
            result.index = i;
            break;
        }
        uart.DelayMicroseconds(kBaudProbePauseUs);
    }
    return result;
}

BaudSwitch SetModuleBaud(Uart& uart, const QString& portName, int currentBaud, int targetIndex) {
    bool echoed = false;
    {
        const PortSession session(uart, {portName, currentBaud});
        if (!session.IsOpen()) return BaudSwitch::kPortFailure;
        // The port stays at currentBaud throughout, so the echo is received at the old rate.
        echoed = BaudExchange(uart, static_cast<uint8_t>(BaudCode(targetIndex)),
                              kBaudSwitchFirstByteMs, kBaudSwitchInterByteMs);
    }
    if (!echoed) return BaudSwitch::kCommFailure;
    // The inner block has already closed the port, so this wait runs with the line released.
    uart.DelayMicroseconds(kBaudSwitchSettleUs);
    return BaudSwitch::kSuccess;
}
