/*
 * Plays the module's end of the line: bytes are gathered into frames, each frame with a good
 * checksum is carried out against the store, and the answer is framed and returned to the caller.
 * Faults act at two points, before a request is carried out (silence, boot, disconnect) and on the
 * finished answer. Page writes carry state from frame to frame: the open file and the first write
 * failure are kept until an answer reports them or another command resets them. A new line rate
 * takes effect only after the answer to the switch has been built.
 */
#include "ModuleEngine.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The request lengths here count payload bytes only, without kFrameOverhead.
constexpr int kBaudRequestLength = 1;
constexpr int kPlayRequestLength = 11;
constexpr int kPlayFiles = 8;
constexpr int kPlayFirstFile = 3;
constexpr int kMaxVolume = 3;
constexpr int kMaxRepeat = 10;
constexpr uint8_t kPlayNothing = 241;  // fills an unused slot of a multi-file play
constexpr int kBeginRequestLength = 3;
// Two bytes of page number, one byte telling the halves apart, then 128 bytes of data.
constexpr int kHalfRequestLength = 131;
constexpr int kHalfSize = 128;
// A rapid page comes in two unequal parts, each behind the same 3-byte prefix: 203 - 3 = 200 and
// 59 - 3 = 56 data bytes, together 256, as much as two halves of 128.
constexpr int kRapidFirstLength = 203;
constexpr int kRapidSecondLength = 59;
constexpr int kRapidFirstSize = 200;
constexpr int kRapidSecondSize = 56;
constexpr uint8_t kRapidLastPage = 0xFF;
constexpr int kHeaderSize = 64;
constexpr int kDefaultFlood = 4096;
constexpr int kMaxFlood = 1 << 20;
constexpr uint8_t kNoise = 0x33;
// The length takes three bytes, high byte first, at 61 to 63, the end of the 64-byte header.
constexpr int kDataLengthAt = 61;                          // in the header
// One status byte, then the header, inside a frame.
constexpr size_t kDirAnswerSize = 1 + kHeaderSize + kFrameOverhead;
constexpr int kIndexParts = 4;
constexpr int kIndexPartSize = 128;

// High byte first: 0x01 0x02 is page 258.
int PageOf(const uint8_t* payload) {
    return payload[0] << 8 | payload[1];
}

std::vector<uint8_t> Frame(uint8_t command, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame(payload.size() + kFrameOverhead);
    FillFrame(frame.data(), command, payload.data(), static_cast<int>(payload.size()));
    // Done last, once FillFrame has put the bytes to be summed in place.
    frame.back() = FrameChecksum(frame.data(), static_cast<int>(frame.size()));
    return frame;
}

// Decimal, or hexadecimal after 0x (never octal: "08" is eight).
int ParseNumber(const QString& text, bool* ok) {
    return text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(ok, 16)
                                                                       : text.toInt(ok, 10);
}

}  // namespace

// Parses one fault with a single anchored pattern, so stray text anywhere rejects the whole
// string. Parts left out keep the defaults of ModuleFault: any command, from frame 1, value -1 for
// "not given".
std::optional<ModuleFault> ParseModuleFault(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(silent|checksum|command|length|status|delay|disconnect|datalength|flood|boot)"
        "(?::(0x[0-9a-f]+|\\d+))?(?:@(\\d+))?(?:=(0x[0-9a-f]+|\\d+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    // Must stay in the order of ModuleFault::Kind, because the position in this list is cast to
    // the enum: "status" is at index 4, which is kStatus. A new kind needs an entry here, in the
    // enum and in the pattern.
    static const QStringList kinds{QStringLiteral("silent"),  QStringLiteral("checksum"),
                                   QStringLiteral("command"), QStringLiteral("length"),
                                   QStringLiteral("status"),  QStringLiteral("delay"),
                                   QStringLiteral("disconnect"), QStringLiteral("datalength"),
                                   QStringLiteral("flood"), QStringLiteral("boot")};
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    ModuleFault fault;
    fault.kind = static_cast<ModuleFault::Kind>(kinds.indexOf(match.captured(1).toLower()));
    // toInt clears ok for a number too large for an int, and the later parts are then left
    // unparsed.
    bool ok = true;
    if (match.hasCaptured(2)) fault.command = ParseNumber(match.captured(2), &ok);
    if (ok && match.hasCaptured(3)) fault.fromFrame = match.captured(3).toInt(&ok);
    if (ok && match.hasCaptured(4)) fault.value = ParseNumber(match.captured(4), &ok);
    // These two use the value as it is, so the default -1 must not reach them: it would take a
    // tick off the delay or write 255 as the status.
    const bool needsValue = fault.kind == ModuleFault::kStatus || fault.kind == ModuleFault::kDelay;
    // Only a flood counts bytes beyond 255; the other values fit in one byte.
    const int maxValue = fault.kind == ModuleFault::kFlood ? kMaxFlood : 255;
    if (!ok || fault.command > kMaxCommand || fault.fromFrame < 1 || fault.value > maxValue ||
        (needsValue && fault.value < 0))
        return std::nullopt;
    return fault;
}

// Copies the requests out of the shared record, so it shows only those recorded since the last
// ClearFrames.
std::vector<std::vector<uint8_t>> ModuleEngine::ReceivedFrames() const {
    std::vector<std::vector<uint8_t>> frames;
    for (const FrameRecord& record : frames_)
        if (record.received) frames.push_back(record.bytes);
    return frames;
}

std::vector<ModuleAnswer> ModuleEngine::Receive(const uint8_t* data, int size, int lineBaud) {
    std::vector<ModuleAnswer> answers;
    if (disconnected_) return answers;
    for (int i = 0; i < size; ++i) {
        // At another rate a byte arrives as noise and breaks any frame in progress.
        if (lineBaud != baud_) {
            rx_.clear();
            ++ignoredBytes_;
            continue;
        }
        Take(data[i], answers);
        if (disconnected_) break;
    }
    return answers;
}

// Adds one byte to rx_, whose size tells which part of the frame is due. Anything that cannot
// become a valid frame is dropped and counted in ignoredBytes_, with no answer.
void ModuleEngine::Take(uint8_t byte, std::vector<ModuleAnswer>& answers) {
    rx_.push_back(byte);
    const size_t held = rx_.size();
    if (held == 1 && byte != kFrameStart1) {
        rx_.clear();
        ++ignoredBytes_;
        return;
    }
    if (held == 2 && byte != kFrameStart2) {
        ignoredBytes_ += 2;
        rx_.clear();
        // With start byte 1 sent twice and then start byte 2, the second copy opens the frame. Two
        // bytes were counted as ignored, so one is taken back.
        if (byte == kFrameStart1) {  // it may begin the real frame
            rx_.push_back(byte);
            --ignoredBytes_;
        }
        return;
    }
    // The order matters: rx_[3] is read only once at least kFrameOverhead bytes are held.
    if (held < static_cast<size_t>(kFrameOverhead) || held < rx_[3] + static_cast<size_t>(kFrameOverhead))
        return;
    std::vector<uint8_t> frame;
    // Empties rx_ in the same step, so the next byte starts a new frame whatever becomes of this
    // one.
    frame.swap(rx_);
    if (FrameChecksum(frame.data(), static_cast<int>(frame.size())) != frame.back()) {
        ignoredBytes_ += static_cast<long long>(frame.size());
        return;
    }
    Handle(frame, answers);
}

// Takes one valid frame through counting, recording, faults, execution and answer. A fault that
// returns early leaves the store and the rate untouched, since Execute has not run yet.
void ModuleEngine::Handle(const std::vector<uint8_t>& frame, std::vector<ModuleAnswer>& answers) {
    // Counted before the faults are looked at, so frames a fault swallows still move fromFrame and
    // boot forward.
    const int number = ++receivedCount_;
    const uint8_t command = frame[2];
    if (recording_) frames_.push_back({true, frame, baud_});
    const int ofCommand = ++commandFrames_[command];
    for (const ModuleFault& fault : faults_) {
        if (number < fault.fromFrame) continue;
        if (fault.kind == ModuleFault::kDisconnect) {
            disconnected_ = true;
            rx_.clear();
            return;
        }
        // "boot=3" swallows frames 1 to 3 and lets frame 4 through; without a value only frame 1
        // is lost.
        if (fault.kind == ModuleFault::kBoot && number <= (fault.value < 0 ? 1 : fault.value)) return;
        // With a value, silent from that command's value-th frame on.
        if (fault.kind == ModuleFault::kSilent &&
            (fault.command == ModuleFault::kAnyCommand || fault.command == command) &&
            (fault.value < 0 || ofCommand >= fault.value))
            return;
    }
    const std::optional<std::vector<uint8_t>> payload =
        Execute(command, frame.data() + kPayloadOffset, frame[3]);
    if (payload) {
        ModuleAnswer answer{Frame(command, *payload), 0};
        Corrupt(answer.bytes, answer.delayTicks, number);
        // Recorded after Corrupt, so the record shows the bytes as they go out, faults included.
        if (recording_) frames_.push_back({false, answer.bytes, baud_});
        answers.push_back(std::move(answer));
    }
    // The answer to a switch still goes out at the old rate.
    if (pendingBaud_ != 0) {
        baud_ = pendingBaud_;
        pendingBaud_ = 0;
    }
}

// Applies the matching faults in the order they were added, each to the result of the one before.
// The command is read once at the start, so a fault that changes it does not stop later ones from
// matching.
void ModuleEngine::Corrupt(std::vector<uint8_t>& answer, int& delayTicks, int frameNumber) const {
    const uint8_t command = answer[2];
    for (const ModuleFault& fault : faults_) {
        if (frameNumber < fault.fromFrame ||
            (fault.command != ModuleFault::kAnyCommand && fault.command != command))
            continue;
        switch (fault.kind) {
        case ModuleFault::kBadChecksum:
            ++answer.back();
            continue;  // the checksum stays wrong whatever else changes
        case ModuleFault::kOtherCommand:
            // Without a value the result stays within 1 to kMaxCommand: the highest command wraps
            // round to 1.
            answer[2] = static_cast<uint8_t>(fault.value >= 0 ? fault.value
                                                              : (command % kMaxCommand) + 1);
            break;
        case ModuleFault::kOtherLength:
            // The extra zero goes in just before the checksum, and the length byte grows with it
            // so that the frame stays well formed.
            answer.insert(answer.end() - 1, 0);
            ++answer[3];
            break;
        case ModuleFault::kStatus:
            // An answer without payload, such as the one to CMD_SYNC, has its checksum at this
            // offset and no status to change.
            if (answer[3] > 0) answer[kPayloadOffset] = static_cast<uint8_t>(fault.value);
            break;
        case ModuleFault::kDelay:
            delayTicks += fault.value;
            continue;
        case ModuleFault::kFlood:
            // A line gone mad: bytes that never make a frame, far more than any answer.
            answer.assign(static_cast<size_t>(fault.value >= 0 ? fault.value : kDefaultFlood), kNoise);
            // Returns at once, because the later faults expect a frame; a delay added earlier
            // still holds.
            return;
        case ModuleFault::kDataLength: {
            // As if the file had been stored with another DataLength in its header.
            if (command != CMD_READ_DIR || answer.size() != kDirAnswerSize) continue;
            uint8_t* length = answer.data() + kPayloadOffset + 1 + kDataLengthAt;
            // Joins the three bytes, adds, and splits them again with carry: 00 00 FF plus 1
            // becomes 00 01 00.
            const uint32_t stored = (uint32_t(length[0]) << 16 | uint32_t(length[1]) << 8 | length[2]) +
                                    static_cast<uint32_t>(fault.value >= 0 ? fault.value : 1);
            length[0] = static_cast<uint8_t>(stored >> 16);
            length[1] = static_cast<uint8_t>(stored >> 8);
            length[2] = static_cast<uint8_t>(stored);
            break;
        }
        default:
            continue;
        }
        // Reached by the cases that end in break; those that continue skip it.
        answer.back() = FrameChecksum(answer.data(), static_cast<int>(answer.size()));
    }
}

// Checks the payload length of each command before reading the payload; a wrong length breaks out
// to the unanswered case. An empty vector is different from nullopt: it still sends an answer,
// only without payload.
std::optional<std::vector<uint8_t>> ModuleEngine::Execute(uint8_t command, const uint8_t* payload,
                                                          int length) {
    switch (command) {
    case CMD_BAUD:
        return ExecuteBaud(payload, length);
    case CMD_STORAGE_INFO:
        if (length != 0) break;
        return std::vector<uint8_t>{static_cast<uint8_t>(store_.FileCount()),
                                    static_cast<uint8_t>(store_.FreeBlocks())};
    case CMD_PLAY:
        if (length != kPlayRequestLength) break;
        return std::vector<uint8_t>{PlayStatus(payload)};
    case CMD_READ_DIR:
        if (length != 1) break;
        return ReadDir(payload[0]);
    case CMD_FILE_BEGIN: {
        if (length != kBeginRequestLength) break;
        const DeviceStatus status = store_.Begin(payload[0], PageOf(payload + 1));
        openFile_ = status == kStatusOk ? payload[0] : 0;
        // Drops a failure left over from an earlier file, which the first page answer of this one
        // would otherwise report.
        writeStatus_ = 0;
        return std::vector<uint8_t>{static_cast<uint8_t>(status)};
    }
    case CMD_PAGE_DATA:
        if (length != kHalfRequestLength) break;
        return WriteHalf(payload);
    case CMD_PAGE_DATA_RAPID:
        return WriteRapidPart(payload, length);
    case CMD_SYNC:
        if (length != 0) break;
        openFile_ = 0;
        writeStatus_ = 0;
        store_.Save();
        return std::vector<uint8_t>{};
    case CMD_FILE_DELETE: {
        if (length != 1) break;
        const DeviceStatus status = store_.Delete(payload[0]);
        // Later page data must not go on under the number of a deleted file.
        if (payload[0] == openFile_) openFile_ = 0;
        store_.Save();
        return std::vector<uint8_t>{static_cast<uint8_t>(status)};
    }
    case CMD_FORMAT:
        if (length != 0) break;
        store_.Format();
        openFile_ = 0;
        store_.Save();
        return std::vector<uint8_t>{};
    case CMD_READ_INDEX: {
        if (length != 1 || payload[0] >= kIndexParts) break;
        const auto table = store_.IndexTable();
        std::vector<uint8_t> answer{payload[0]};
        // Part 2 covers table bytes 256 to 383; the four parts make up 512 bytes.
        const auto part = table.begin() + payload[0] * kIndexPartSize;
        answer.insert(answer.end(), part, part + kIndexPartSize);
        return answer;
    }
    default:
        break;
    }
    return std::nullopt;  // a request it does not understand goes unanswered
}

// Echoes the code as the answer. The probe code changes nothing, a code without a known rate goes
// unanswered, and any other only sets pendingBaud_, which Handle applies once the answer is built.
std::optional<std::vector<uint8_t>> ModuleEngine::ExecuteBaud(const uint8_t* payload, int length) {
    if (length != kBaudRequestLength) return std::nullopt;
    const uint8_t code = payload[0];
    if (code != kBaudProbeCode) {
        const int baud = BaudOfCode(code);
        if (baud == 0) return std::nullopt;
        pendingBaud_ = baud;
    }
    return std::vector<uint8_t>{code};
}

uint8_t ModuleEngine::PlayStatus(const uint8_t* payload) {
    // Kept before the checks, so a refused play shows up in LastPlay too.
    lastPlay_.assign(payload, payload + kPlayRequestLength);
    if (payload[0] > kMaxVolume || payload[1] > kMaxRepeat) return kStatusFileError;
    int named = 0;
    for (int i = 0; i < kPlayFiles; ++i) {
        const uint8_t number = payload[kPlayFirstFile + i];
        // Unused slots may stand anywhere among the eight, but at least one slot must name a file,
        // and one missing file refuses the whole request.
        if (number == 0 || number == kPlayNothing) continue;
        if (!store_.Has(number)) return kStatusFileError;
        ++named;
    }
    return named > 0 ? kStatusOk : kStatusFileError;
}

std::vector<uint8_t> ModuleEngine::ReadDir(int number) const {
    // Sized for a full header from the start, so the answer is equally long for a missing file,
    // and a file shorter than 64 bytes is padded with zeros.
    std::vector<uint8_t> answer(1 + kHeaderSize, 0);
    if (!store_.Has(number)) {
        answer[0] = kStatusFileError;
        return answer;
    }
    const std::vector<uint8_t>& file = store_.File(number);
    std::copy_n(file.begin(), std::min<size_t>(kHeaderSize, file.size()), answer.begin() + 1);
    return answer;
}

// Keeps the first failure only: after ok, error, ok the error is still there for the next page
// answer.
void ModuleEngine::Note(DeviceStatus status) {
    if (writeStatus_ == kStatusOk) writeStatus_ = static_cast<uint8_t>(status);
}

// Reading clears the status, so a failure is reported once and does not spill into the next page.
uint8_t ModuleEngine::TakeWriteStatus() {
    const uint8_t status = writeStatus_;
    writeStatus_ = 0;
    return status;
}

std::optional<std::vector<uint8_t>> ModuleEngine::WriteHalf(const uint8_t* payload) {
    const bool second = payload[2] != 0;
    const int offset = PageOf(payload) * ModuleStore::kPageSize + (second ? kHalfSize : 0);
    // A failure in the first half stays in writeStatus_ and goes out with the answer to the
    // second.
    Note(store_.Write(openFile_, offset, payload + 3, kHalfSize));
    // Only the second half of a page is acknowledged, for the whole page.
    if (!second) return std::nullopt;
    return std::vector<uint8_t>{TakeWriteStatus()};
}

// Tells the two parts of a page apart by payload length alone; any other length is neither written
// nor noted as a failure.
std::optional<std::vector<uint8_t>> ModuleEngine::WriteRapidPart(const uint8_t* payload, int length) {
    const int pageStart = PageOf(payload) * ModuleStore::kPageSize;
    if (length == kRapidFirstLength) {
        // The third byte must be 0 in a first part; otherwise nothing is written and the failure
        // waits for the final answer.
        Note(payload[2] == 0 ? store_.Write(openFile_, pageStart, payload + 3, kRapidFirstSize)
                             : kStatusFileError);
        return std::nullopt;
    }
    if (length != kRapidSecondLength) return std::nullopt;
    Note(store_.Write(openFile_, pageStart + kRapidFirstSize, payload + 3, kRapidSecondSize));
    // One answer for the whole run of pages, after the part marked last.
    if (payload[2] != kRapidLastPage) return std::nullopt;
    return std::vector<uint8_t>{TakeWriteStatus()};
}
