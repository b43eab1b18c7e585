// The frame receiver on an arbitrary line: the input is two limits and then pairs of (gap before
// the byte in 10 ms, byte), so it covers floods, slow bytes and empty ticks on the virtual clock.
// Every frame returned is whole and valid, and no call outlasts its bound.
#include <vector>

#include "FuzzSupport.h"
#include "ScriptedPort.h"
#include "Uart.h"

namespace {

constexpr int kLimitUnitMs = 20;
constexpr long long kGapUnitUs = 10000;

// The longest a call may take: the hunt bound, a frame in progress then, one tick of slack.
long long BoundMs(int firstLimitMs, int interLimitMs) {
    const long long tick = SerialPort::kReadTickMs;
    return Uart::kHuntLimits * LimitTicks(firstLimitMs) * tick +
           kMaxFrameLength * LimitTicks(interLimitMs) * tick + tick;
}

void Feed(ScriptedPort& port, const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 1 < size; i += 2) port.FeedSpaced({data[i + 1]}, data[i] * kGapUnitUs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int firstLimitMs = data[0] * kLimitUnitMs;
    const int interLimitMs = data[1] * kLimitUnitMs;
    data += 2;
    size -= 2;

    // Opening empties the line, within its own bound.
    {
        ScriptedPort port;
        Uart uart(port);
        Feed(port, data, size);
        FUZZ_CHECK(uart.UartOpen(QStringLiteral("COM1"), 115200));
        FUZZ_CHECK(port.NowMs() <= Uart::kFlushLimitMs + SerialPort::kReadTickMs);
    }

    ScriptedPort port;
    Uart uart(port);
    FUZZ_CHECK(port.Open(QStringLiteral("COM1"), 115200));
    Feed(port, data, size);
    FrameBuffer buffer{};
    while (port.Pending() > 0) {
        const long long start = port.NowMs();
        const size_t pending = port.Pending();
        const int length = uart.UartReadFrame(buffer.data(), firstLimitMs, interLimitMs);
        FUZZ_CHECK(port.NowMs() - start <= BoundMs(firstLimitMs, interLimitMs));
        if (length == 0) {
            FUZZ_CHECK(port.NowMs() > start);  // time moves on, so the loop ends
            continue;
        }
        FUZZ_CHECK(length >= kFrameOverhead && length <= kMaxFrameLength);
        FUZZ_CHECK(pending - port.Pending() >= static_cast<size_t>(length));
        FUZZ_CHECK(buffer[0] == kFrameStart1 && buffer[1] == kFrameStart2);
        FUZZ_CHECK(buffer[2] <= kMaxCommand);
        FUZZ_CHECK(buffer[3] + kFrameOverhead == length);
        FUZZ_CHECK(buffer[length - 1] == FrameChecksum(buffer.data(), length));
    }
    return 0;
}
