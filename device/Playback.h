#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "DeviceCommand.h"

class Ui;

constexpr int kPlaySlots = 8;
constexpr uint8_t kPlayNothing = 241;  // a slot of a multi-file play that plays nothing
constexpr int kPlayAnswerLength = 6;  // one status byte

// The 11 payload bytes of CMD_PLAY.
struct PlayRequest {
    uint8_t volume = 0;    // 0 loudest .. 3 softest
    uint8_t repeat = 0;    // 0 stop, 1..9 times, 10 endless
    uint8_t interval = 0;  // tenths of a second between repeats
    std::array<uint8_t, kPlaySlots> files{};  // 1..240; 241 or 0 play nothing
};

// What the play group box selects: each combo's index (ComboFile2..8 have "不播放" at 240).
struct PlaySelection {
    int volume = 0;
    int repeat = 0;
    int interval = 0;
    std::array<int, kPlaySlots> files{};
};

// BtnUartPlayClick's request: the indexes as they are, each file index + 1 (so "不播放" is 241).
PlayRequest MultiFilePlay(const PlaySelection& selection);

constexpr uint8_t kSingleFileRepeat = 1;
constexpr uint8_t kSingleFileInterval = 20;  // 2.0 seconds
// ListUartDblClick's request: file `number` once at `volume`, the other slots 0.
PlayRequest SingleFilePlay(int number, int volume);

constexpr int kPlayFrameLength = 3 + kPlaySlots + kFrameOverhead;  // 16
using PlayFrame = std::array<uint8_t, kPlayFrameLength>;

// The CMD_PLAY frame the module receives for `request`, checksum included: what DevicePlay
// sends and what `orvelctl frame play` prints.
PlayFrame PlayRequestFrame(const PlayRequest& request);

// One CMD_PLAY exchange in CommandFrame on the open port: the module's status, or
// kStatusCommFailure.
DeviceStatus DevicePlay(Uart& uart, const PlayRequest& request);

// ListUartDblClick: file `number` (1..240; 0 when no row is selected: nothing happens) once at
// `volume`.
CommandResult PlaySingleFileCommand(Ui& ui, Uart& uart, int number, int volume,
                                    const PortSettings& port);

// Opens the port, plays, closes the port and shows the outcome.
CommandResult PlayCommand(Ui& ui, Uart& uart, const PlayRequest& request,
                          const DeviceCommand& command);
