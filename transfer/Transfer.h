#pragma once

#include <cstdint>

#include "DeviceFrame.h"
#include "Uart.h"

// The module's file-writing protocol: sync, delete, begin and page writes on a link the caller
// has opened. Each call builds its frames in TransferFrame, the buffer no other command uses,
// and returns the module's status (0..3) or kStatusCommFailure; none opens, closes or retries.
class Transfer {
public:
    static constexpr int kHalfPageSize = 128;
    static constexpr int kRapidFirstSize = 200;  // a rapid page goes as 200 + 56 bytes
    static constexpr int kRapidSecondSize = 56;
    static constexpr uint8_t kRapidMorePages = 1;
    static constexpr uint8_t kRapidLastPage = 0xFF;
    static constexpr int kAnswerLength = 6;      // one status byte
    static constexpr int kSyncAnswerLength = 5;  // empty payload
    static constexpr int kShortWaitMs = 1000;    // sync and delete
    static constexpr int kLongWaitMs = 2500;     // begin and page writes: the module writes flash
    static constexpr int kInterByteMs = 500;

    explicit Transfer(Uart& uart) : uart_(uart) {}

    DeviceStatus DeviceSync();
    DeviceStatus DeviceDeleteFile(int number);
    DeviceStatus DeviceBeginFile(int number, int pageCount);
    // half 0: bytes 0..127 of the page, not acknowledged; otherwise bytes 128..255 and the
    // module's answer for the whole page.
    DeviceStatus DeviceWriteHalfPage(int page, int half, const uint8_t* data);
    // pageCount (at least 1) pages of 256 bytes, acknowledged once after the last.
    DeviceStatus DeviceWritePagesRapid(int firstPage, int pageCount, const uint8_t* data);

    FrameBuffer TransferFrame{};

private:
    // Writes the frame already in TransferFrame and judges the answer.
    DeviceStatus Exchange(int answerLength, int firstByteLimitMs);
    // Judges the answer to frames already written.
    DeviceStatus Answer(uint8_t command, int answerLength, int firstByteLimitMs);
    // The status of the answer of answerLength bytes in TransferFrame.
    DeviceStatus Status(int answerLength) const;
    bool Send();
    // Puts command, payload length and the page number in front of a page frame's payload.
    uint8_t* PageFrame(uint8_t command, int payloadLength, int page, uint8_t flag);

    Uart& uart_;
};
