/*
 * Turns each call into frames on the serial link and the module's reply into a DeviceStatus. Sync,
 * delete and begin are one frame and one answer, through Exchange; page writes push out their
 * frames with Send and collect a single answer through Answer. Requests and answers share one
 * buffer, so each step overwrites the frame before it.
 */
#include "Transfer.h"

#include <cstring>

namespace {

constexpr int kPageHeaderLength = 3;  // page number high, low, flag

// Two-byte numbers travel high byte first: page 300 (0x012C) goes as 1, then 44.
uint8_t High(int value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

// Needs a complete answer in the buffer, so both callers return kStatusCommFailure before reaching
// it when the link fails.
DeviceStatus Transfer::Status(int answerLength) const {
    // The sync answer has no payload: it is a success or nothing.
    return answerLength == kSyncAnswerLength ? kStatusOk : AnswerStatus(TransferFrame.data());
}

DeviceStatus Transfer::Answer(uint8_t command, int answerLength, int firstByteLimitMs) {
    if (!UartReadAnswer(uart_, TransferFrame.data(), command, answerLength, firstByteLimitMs,
                        kInterByteMs))
        return kStatusCommFailure;
    return Status(answerLength);
}

DeviceStatus Transfer::Exchange(int answerLength, int firstByteLimitMs) {
    if (!UartExchange(uart_, TransferFrame.data(), answerLength, firstByteLimitMs, kInterByteMs))
        return kStatusCommFailure;
    return Status(answerLength);
}

bool Transfer::Send() {
    return UartSendFrame(uart_, TransferFrame.data());
}

DeviceStatus Transfer::DeviceSync() {
    FillFrame(TransferFrame.data(), CMD_SYNC, {});
    return Exchange(kSyncAnswerLength, kShortWaitMs);
}

// The number travels as one byte: slots up to 240 fit, while 256 would arrive as 0.
DeviceStatus Transfer::DeviceDeleteFile(int number) {
    FillFrame(TransferFrame.data(), CMD_FILE_DELETE, {Low(number)});
    return Exchange(kAnswerLength, kShortWaitMs);
}

DeviceStatus Transfer::DeviceBeginFile(int number, int pageCount) {
    FillFrame(TransferFrame.data(), CMD_FILE_BEGIN, {Low(number), High(pageCount), Low(pageCount)});
    return Exchange(kAnswerLength, kLongWaitMs);
}

// Returns where the caller copies the page data; payloadLength must count the three header bytes
// too, so a half page passes 131.
uint8_t* Transfer::PageFrame(uint8_t command, int payloadLength, int page, uint8_t flag) {
    uint8_t* payload = FillFrameHeader(TransferFrame.data(), command, payloadLength);
    payload[0] = High(page);
    payload[1] = Low(page);
    payload[2] = flag;
    return payload + kPageHeaderLength;
}

// For half 0, kStatusOk says only that the frame was written; a refusal by the module surfaces
// with the other half.
DeviceStatus Transfer::DeviceWriteHalfPage(int page, int half, const uint8_t* data) {
    constexpr int kPayload = kPageHeaderLength + kHalfPageSize;
    std::memcpy(PageFrame(CMD_PAGE_DATA, kPayload, page, Low(half)), data, kHalfPageSize);
    if (!Send()) return kStatusCommFailure;
    // The module answers only after the second half, for the whole page.
    if (Low(half) == 0) return kStatusOk;
    return Answer(CMD_PAGE_DATA, kAnswerLength, kLongWaitMs);
}

// Three pages make six frames, flagged 0, 1, 0, 1, 0, 0xFF.
DeviceStatus Transfer::DeviceWritePagesRapid(int firstPage, int pageCount, const uint8_t* data) {
    constexpr int kFirstPayload = kPageHeaderLength + kRapidFirstSize;
    constexpr int kSecondPayload = kPageHeaderLength + kRapidSecondSize;
    int page = firstPage;
    while (pageCount > 0) {
        // Counted down before the flag is chosen, so zero marks the page in hand as the last.
        --pageCount;
        std::memcpy(PageFrame(CMD_PAGE_DATA_RAPID, kFirstPayload, page, 0), data, kRapidFirstSize);
        if (!Send()) return kStatusCommFailure;
        data += kRapidFirstSize;
        const uint8_t flag = pageCount > 0 ? kRapidMorePages : kRapidLastPage;
        std::memcpy(PageFrame(CMD_PAGE_DATA_RAPID, kSecondPayload, page, flag), data,
                    kRapidSecondSize);
        if (!Send()) return kStatusCommFailure;
        data += kRapidSecondSize;
        ++page;
    }
    // One answer for the whole call, after the part flagged last.
    return Answer(CMD_PAGE_DATA_RAPID, kAnswerLength, kLongWaitMs);
}
