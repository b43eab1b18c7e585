/*
 * Turns a choice of files into a play request, the request into a frame, and sends it.
 * MultiFilePlay and SingleFilePlay both yield a PlayRequest, which PlayCommand passes to
 * DevicePlay inside a port session. PlayRequestFrame needs no port.
 */
#include "Playback.h"

#include <algorithm>

#include "Captions.h"
#include "SlotList.h"
#include "Ui.h"

PlayRequest MultiFilePlay(const PlaySelection& selection) {
    PlayRequest request;
    request.volume = static_cast<uint8_t>(selection.volume);
    request.repeat = static_cast<uint8_t>(selection.repeat);
    request.interval = static_cast<uint8_t>(selection.interval);
    // Indexes start at 0 and file numbers at 1: index 0 becomes file 1, and index 240 becomes 241,
    // kPlayNothing. An index of -1 becomes 0, which plays nothing either.
    for (int i = 0; i < kPlaySlots; ++i)
        request.files[i] = static_cast<uint8_t>(selection.files[i] + 1);
    return request;
}

PlayRequest SingleFilePlay(int number, int volume) {
    PlayRequest request;
    request.volume = static_cast<uint8_t>(volume);
    request.repeat = kSingleFileRepeat;
    request.interval = kSingleFileInterval;
    request.files[0] = static_cast<uint8_t>(number);
    return request;
}

PlayFrame PlayRequestFrame(const PlayRequest& request) {
    uint8_t payload[3 + kPlaySlots] = {request.volume, request.repeat, request.interval};
    for (int i = 0; i < kPlaySlots; ++i) payload[3 + i] = request.files[i];
    PlayFrame frame{};
    FillFrame(frame.data(), CMD_PLAY, payload, static_cast<int>(sizeof payload));
    // The checksum is computed once the payload is in place and goes into the last byte, index 15
    // of 16.
    frame.back() = FrameChecksum(frame.data(), kPlayFrameLength);
    return frame;
}

DeviceStatus DevicePlay(Uart& uart, const PlayRequest& request) {
    const PlayFrame bytes = PlayRequestFrame(request);
    uint8_t* frame = uart.CommandFrame.data();
    // The exchange leaves the answer in the buffer that held the request, so AnswerStatus below
    // reads the module's reply from the same frame.
    std::copy(bytes.begin(), bytes.end(), frame);
    if (!UartExchange(uart, frame, kPlayAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs))
        return kStatusCommFailure;
    return AnswerStatus(frame);
}

CommandResult PlayCommand(Ui& ui, Uart& uart, const PlayRequest& request,
                          const DeviceCommand& command) {
    return command.Show(ui, OnPort(uart, command.port, [&] { return StatusResult(DevicePlay(uart, request), uart); }));
}

CommandResult PlaySingleFileCommand(Ui& ui, Uart& uart, int number, int volume,
                                    const PortSettings& port) {
    // An unusable number ends here, before the port is opened or a message shown.
    if (number < 1 || number > kSlotCount) return {CommandOutcome::kNothing, QString()};
    return PlayCommand(ui, uart, SingleFilePlay(number, volume), {Caption::kListUartDblClick, port});
}
