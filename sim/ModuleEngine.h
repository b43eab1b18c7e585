#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <array>
#include <vector>

#include "Baud.h"
#include "DeviceFrame.h"
#include "ModuleStore.h"

// A fault the module shows on request. It hits the answers to the frames received from
// fromFrame on (counting from 1) whose command matches.
struct ModuleFault {
    enum Kind {
        kSilent,        // the request is neither carried out nor answered (with value: from the
                        // command's value-th frame on)
        kBadChecksum,   // the answer's checksum byte is off by one
        kOtherCommand,  // the answer carries value as its command (or the next code), valid checksum
        kOtherLength,   // the answer carries one payload byte more, valid checksum
        kStatus,        // payload byte 0 of the answer becomes value
        kDelay,         // the answer starts value read ticks late
        kDisconnect,    // the module goes away for good
        kDataLength,    // directory answers report a data length off by value (or 1)
        kFlood,         // the answer is replaced by value (or 4096) bytes of noise
        kBoot,          // still starting: the first value (or 1) frames go unanswered
    };
    static constexpr int kAnyCommand = -1;

    Kind kind = kSilent;
    int command = kAnyCommand;
    int fromFrame = 1;
    int value = -1;
};

// "kind[:command][@frame][=value]", say "silent@5", "status:0x05=3", "delay:4=12",
// "disconnect@20", "datalength=64", "flood@3=20000", "boot=3"; kinds: silent checksum command
// length status delay disconnect datalength flood boot.
std::optional<ModuleFault> ParseModuleFault(const QString& text);

struct FrameRecord {
    bool received;  // from the PC; false for the module's answers
    std::vector<uint8_t> bytes;
    int baud;
};

struct ModuleAnswer {
    std::vector<uint8_t> bytes;
    int delayTicks = 0;
};

// The voice module's side of the protocol: it takes the bytes that reach it, carries out each
// whole frame and returns its answers. It understands only bytes sent at its own rate.
class ModuleEngine {
public:
    explicit ModuleEngine(int baud = kModuleBaudRates[0]) : baud_(baud) {}

    int Baud() const { return baud_; }
    void SetBaud(int baud) { baud_ = baud; }
    ModuleStore& Store() { return store_; }
    const ModuleStore& Store() const { return store_; }

    // Bytes reaching the module from a line set to lineBaud.
    std::vector<ModuleAnswer> Receive(const uint8_t* data, int size, int lineBaud);
    std::vector<ModuleAnswer> Receive(const std::vector<uint8_t>& bytes, int lineBaud) {
        return Receive(bytes.data(), static_cast<int>(bytes.size()), lineBaud);
    }
    // A pause on the line: a half-received frame is given up.
    void LineIdle() { rx_.clear(); }

    void AddFault(const ModuleFault& fault) { faults_.push_back(fault); }
    void ClearFaults() { faults_.clear(); }
    bool Disconnected() const { return disconnected_; }

    // Frames are recorded unless switched off (a long run that shows none of them).
    void SetRecording(bool on) { recording_ = on; }
    const std::vector<FrameRecord>& Frames() const { return frames_; }
    void ClearFrames() { frames_.clear(); }  // a long run keeps only what it has not shown
    std::vector<std::vector<uint8_t>> ReceivedFrames() const;
    int ReceivedCount() const { return receivedCount_; }
    long long IgnoredBytes() const { return ignoredBytes_; }  // at another rate, or no frame
    // Payload of the last CMD_PLAY carried out, empty before the first.
    const std::vector<uint8_t>& LastPlay() const { return lastPlay_; }

private:
    void Take(uint8_t byte, std::vector<ModuleAnswer>& answers);
    void Handle(const std::vector<uint8_t>& frame, std::vector<ModuleAnswer>& answers);
    // The answer's payload, or nothing when the request goes unanswered.
    std::optional<std::vector<uint8_t>> Execute(uint8_t command, const uint8_t* payload, int length);
    std::optional<std::vector<uint8_t>> ExecuteBaud(const uint8_t* payload, int length);
    uint8_t PlayStatus(const uint8_t* payload);
    std::vector<uint8_t> ReadDir(int number) const;
    std::optional<std::vector<uint8_t>> WriteHalf(const uint8_t* payload);
    std::optional<std::vector<uint8_t>> WriteRapidPart(const uint8_t* payload, int length);
    void Note(DeviceStatus status);
    uint8_t TakeWriteStatus();
    void Corrupt(std::vector<uint8_t>& answer, int& delayTicks, int frameNumber) const;

    int baud_;
    int pendingBaud_ = 0;  // taken on after the answer has gone out
    ModuleStore store_;
    std::vector<uint8_t> rx_;
    std::vector<ModuleFault> faults_;
    std::array<int, kMaxCommand + 1> commandFrames_{};  // frames received of each command
    bool disconnected_ = false;
    std::vector<FrameRecord> frames_;
    bool recording_ = true;
    int receivedCount_ = 0;
    long long ignoredBytes_ = 0;
    std::vector<uint8_t> lastPlay_;
    int openFile_ = 0;          // the file being written since its CMD_FILE_BEGIN
    uint8_t writeStatus_ = 0;   // first failure among the pages since the last page answer
};
