#include "Transfer.h"

#include <cstring>

namespace {

constexpr int kPageHeaderLength = 3;  // page number high, low, flag

uint8_t High(int value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

bool Transfer::Write(int payloadLength) {
    return uart_.UartWriteFrame(TransferFrame.data(), payloadLength + kFrameOverhead);
}

DeviceStatus Transfer::Answer(uint8_t command, int answerLength, int firstByteLimitMs) {
    uint8_t* frame = TransferFrame.data();
    const int length = uart_.UartReadFrame(frame, firstByteLimitMs, kInterByteMs);
    if (length != answerLength || frame[2] != command) return kStatusCommFailure;
    // The sync answer has no payload: it is a success or nothing.
    return answerLength == kSyncAnswerLength ? kStatusOk : AnswerStatus(frame);
}

DeviceStatus Transfer::Exchange(int payloadLength, int answerLength, int firstByteLimitMs) {
    const uint8_t command = TransferFrame[2];
    if (!Write(payloadLength)) return kStatusCommFailure;
    return Answer(command, answerLength, firstByteLimitMs);
}

DeviceStatus Transfer::DeviceSync() {
    FillFrame(TransferFrame.data(), CMD_SYNC, {});
    return Exchange(0, kSyncAnswerLength, kShortWaitMs);
}

DeviceStatus Transfer::DeviceDeleteFile(int number) {
    FillFrame(TransferFrame.data(), CMD_FILE_DELETE, {Low(number)});
    return Exchange(1, kAnswerLength, kShortWaitMs);
}

DeviceStatus Transfer::DeviceBeginFile(int number, int pageCount) {
    FillFrame(TransferFrame.data(), CMD_FILE_BEGIN, {Low(number), High(pageCount), Low(pageCount)});
    return Exchange(3, kAnswerLength, kLongWaitMs);
}

uint8_t* Transfer::PageFrame(uint8_t command, int payloadLength, int page, uint8_t flag) {
    uint8_t* frame = TransferFrame.data();
    frame[0] = kFrameStart1;
    frame[1] = kFrameStart2;
    frame[2] = command;
    frame[3] = static_cast<uint8_t>(payloadLength);
    frame[kPayloadOffset] = High(page);
    frame[kPayloadOffset + 1] = Low(page);
    frame[kPayloadOffset + 2] = flag;
    return frame + kPayloadOffset + kPageHeaderLength;
}

DeviceStatus Transfer::DeviceWriteHalfPage(int page, int half, const uint8_t* data) {
    constexpr int kPayload = kPageHeaderLength + kHalfPageSize;
    std::memcpy(PageFrame(CMD_PAGE_DATA, kPayload, page, Low(half)), data, kHalfPageSize);
    if (!Write(kPayload)) return kStatusCommFailure;
    // The module answers only after the second half, for the whole page.
    if (Low(half) == 0) return kStatusOk;
    return Answer(CMD_PAGE_DATA, kAnswerLength, kLongWaitMs);
}

DeviceStatus Transfer::DeviceWritePagesRapid(int firstPage, int pageCount, const uint8_t* data) {
    constexpr int kFirstPayload = kPageHeaderLength + kRapidFirstSize;
    constexpr int kSecondPayload = kPageHeaderLength + kRapidSecondSize;
    int page = firstPage;
    while (pageCount > 0) {
        --pageCount;
        std::memcpy(PageFrame(CMD_PAGE_DATA_RAPID, kFirstPayload, page, 0), data, kRapidFirstSize);
        if (!Write(kFirstPayload)) return kStatusCommFailure;
        data += kRapidFirstSize;
        const uint8_t flag = pageCount > 0 ? kRapidMorePages : kRapidLastPage;
        std::memcpy(PageFrame(CMD_PAGE_DATA_RAPID, kSecondPayload, page, flag), data,
                    kRapidSecondSize);
        if (!Write(kSecondPayload)) return kStatusCommFailure;
        data += kRapidSecondSize;
        ++page;
    }
    // One answer for the whole call, after the part flagged last.
    return Answer(CMD_PAGE_DATA_RAPID, kAnswerLength, kLongWaitMs);
}
