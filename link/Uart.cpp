/*
 * Exchanges checksummed frames with the module over a SerialPort and records what went wrong as a
 * LinkTrouble. A request gets its checksum and goes out in one write; the answer is collected byte
 * by byte, and a byte that does not fit its place sends the reader back to hunting for the start
 * bytes. The port has to be opened first, and the trouble must be read before the next exchange
 * replaces it.
 */
#include "Uart.h"

bool Uart::UartOpen(const QString& portName, int baud) {
    if (!port_.Open(portName, baud)) return false;
    baud_ = baud;
    // Drop whatever is still on the line (say the tail of an answer at another rate)
    // until one whole read tick stays silent, or the line proves to be babbling.
    const long long flushEndUs = port_.NowUs() + kFlushLimitMs * 1000LL;
    uint8_t scratch[kFlushChunk];
    while (port_.Read(scratch, kFlushChunk) > 0 && port_.NowUs() < flushEndUs) {
    }
    return true;
}

bool Uart::UartSetBaud(int baud) {
    if (!port_.IsOpen()) return false;
    if (!port_.SetBaud(baud)) {
        // baud_ changes only on success, so it still holds the rate to go back to here.
        port_.SetBaud(baud_);
        return false;
    }
    baud_ = baud;
    DelayMicroseconds(kBaudSettleUs);
    return true;
}

void Uart::UartClose() {
    if (port_.IsOpen()) port_.Close();
}

bool Uart::UartWriteFrame(uint8_t* frame, int length) {
    // Set up front so that both early returns below leave it in place; only a complete write
    // clears it.
    trouble_ = LinkTrouble::kWriteFailed;
    if (!port_.IsOpen() || length < kFrameOverhead) return false;
    frame[length - 1] = FrameChecksum(frame, length);
    if (port_.Write(frame, length) != length) return false;
    trouble_ = LinkTrouble::kNone;
    return true;
}

int Uart::UartReadFrame(uint8_t* buffer, int firstByteLimitMs, int interByteLimitMs) {
    const int length = ReadFrame(buffer, firstByteLimitMs, interByteLimitMs);
    trouble_ = length > 0 ? LinkTrouble::kNone : heard_ ? LinkTrouble::kGarbled : LinkTrouble::kNoAnswer;
    return length;
}

int Uart::ReadFrame(uint8_t* buffer, int firstByteLimitMs, int interByteLimitMs) {
    heard_ = false;
    if (!port_.IsOpen()) return 0;
    const int firstTicks = LimitTicks(firstByteLimitMs);
    const int nextTicks = LimitTicks(interByteLimitMs);
    int held = 0;
    uint8_t sum = 0;
    int ticksLeft = firstTicks;
    const long long huntEndUs =
        port_.NowUs() + 1000LL * SerialPort::kReadTickMs * firstTicks * kHuntLimits;
    for (;;) {
        if (port_.Read(buffer + held, 1) != 1) {
            // Each empty read costs one tick: with ticksLeft at 3, the third one in a row ends the
            // call.
            if (--ticksLeft < 1) return 0;
            if (held == 0 && port_.NowUs() >= huntEndUs) return 0;
            continue;
        }
        ticksLeft = nextTicks;
        heard_ = true;
        ++held;
        bool keep;
        if (held == 1) {
            keep = buffer[0] == kFrameStart1;
        } else if (held == 2) {
            keep = buffer[1] == kFrameStart2;
        } else if (held == 3) {
            keep = buffer[2] <= kMaxCommand;
            // The sum starts at the command byte, leaving the two start bytes out, and wraps at
            // 256.
            sum = buffer[2];
        } else if (held < buffer[3] + kFrameOverhead) {
            // First reached with held at 4, just after buffer[3] arrived to set the end: a length
            // of 2 puts the checksum at held 7.
            sum = static_cast<uint8_t>(sum + buffer[held - 1]);
            keep = true;
        } else {
            if (buffer[held - 1] == sum) return held;
            keep = false;
        }
        if (!keep) {
            // The byte that broke the frame is dropped, not tried again as a start byte.
            held = 0;
            ticksLeft = firstTicks;
            if (port_.NowUs() >= huntEndUs) return 0;
        }
    }
}

bool Uart::DelayMicroseconds(int us) {
    if (us <= 0) return true;
    port_.Wait(us);
    return true;
}

bool UartSendFrame(Uart& uart, uint8_t* frame) {
    return uart.UartWriteFrame(frame, frame[3] + kFrameOverhead);
}

bool UartReadAnswer(Uart& uart, uint8_t* frame, uint8_t command, int answerLength,
                    int firstByteLimitMs, int interByteLimitMs) {
    const int length = uart.UartReadFrame(frame, firstByteLimitMs, interByteLimitMs);
    if (length == 0) return false;
    if (length == answerLength && frame[2] == command) return true;
    // The frame itself was valid, so UartReadFrame left kNone, which would hide the mismatch.
    uart.SetTrouble(LinkTrouble::kWrongAnswer);
    return false;
}

bool UartExchange(Uart& uart, uint8_t* frame, int answerLength, int firstByteLimitMs,
                  int interByteLimitMs) {
    // Saved before the exchange because the answer overwrites the request in the same buffer.
    const uint8_t command = frame[2];
    return UartSendFrame(uart, frame) &&
           UartReadAnswer(uart, frame, command, answerLength, firstByteLimitMs, interByteLimitMs);
}
