/*
 * Plays a serial port on a clock that moves only through Read, Wait and Advance. Feed and
 * FeedSpaced queue bytes with arrival times, and Read hands over those that are due. The queue
 * must stay sorted by time, since Read looks only at its front and at the size-th entry.
 */
#include "ScriptedPort.h"

#include <algorithm>

void ScriptedPort::Feed(const std::vector<uint8_t>& bytes, long long delayUs) {
    long long at = nowUs_ + std::max(0LL, delayUs);
    // A shorter delay than that of bytes already queued is stretched to theirs, which keeps the
    // queue sorted.
    if (!incoming_.empty()) at = std::max(at, incoming_.back().atUs);
    for (uint8_t byte : bytes) incoming_.push_back({at, byte});
}

void ScriptedPort::FeedSpaced(const std::vector<uint8_t>& bytes, long long gapUs) {
    long long at = incoming_.empty() ? nowUs_ : std::max(nowUs_, incoming_.back().atUs);
    for (uint8_t byte : bytes) {
        // With an empty queue at time 0 and a gap of 1000, three bytes arrive at 1000, 2000 and
        // 3000.
        at += gapUs;
        incoming_.push_back({at, byte});
    }
}

bool ScriptedPort::Refused(int baud) const {
    return baud <= 0 ||
           std::find(refusedBauds.begin(), refusedBauds.end(), baud) != refusedBauds.end();
}

bool ScriptedPort::Open(const QString& name, int baud) {
    if (open_ || failOpen || Refused(baud)) return false;
    open_ = true;
    name_ = name;
    baud_ = baud;
    ++opens;
    return true;
}

bool ScriptedPort::SetBaud(int baud) {
    if (!open_ || Refused(baud)) return false;
    baud_ = baud;
    return true;
}

int ScriptedPort::Write(const uint8_t* data, int size) {
    if (!open_) return -1;
    const int accepted = writeLimit >= 0 ? std::min(size, writeLimit) : size;
    written.insert(written.end(), data, data + accepted);
    writeSizes.push_back(accepted);
    OnWritten(data, accepted);
    return accepted;
}

int ScriptedPort::Read(uint8_t* data, int size) {
    if (!open_) return -1;
    if (size <= 0) return 0;
    // Either the size-th byte arrives within this tick, or the tick runs out.
    const long long deadline = nowUs_ + kTickUs;
    // For size 4 at time 0, a fourth byte due at 30000 ends the read at 30000; with only three
    // queued it lasts until 100000 and returns those due.
    if (static_cast<int>(incoming_.size()) >= size && incoming_[size - 1].atUs <= deadline) {
        // Bytes long overdue must not turn the clock back.
        nowUs_ = std::max(nowUs_, incoming_[size - 1].atUs);
    } else {
        nowUs_ = deadline;
    }
    int count = 0;
    while (count < size && !incoming_.empty() && incoming_.front().atUs <= nowUs_) {
        data[count++] = incoming_.front().byte;
        incoming_.pop_front();
    }
    return count;
}

void ScriptedPort::Close() {
    open_ = false;
}

void ScriptedPort::Wait(int microseconds) {
    if (microseconds > 0) nowUs_ += microseconds;
}
