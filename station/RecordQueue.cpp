/*
 * Passes finished modules' records from the port workers to a single writer, which appends each to
 * the log and then shows it, in queue order. A worker blocks in Record until its own record has
 * been shown. The queue, its counters and closing_ are shared under mutex_, and changed_ wakes
 * both sides; the log and the hooks are called without that mutex, so a slow append does not keep
 * others from queueing.
 */
#include "RecordQueue.h"

#include <utility>

#include "Station.h"

namespace {

// How often a held log is tried again: a stop is noticed within this.
constexpr int kLockRetryMs = 100;

}  // namespace

RecordQueue::RecordQueue(StationLog* log, Hooks hooks)
    : log_(log), hooks_(std::move(hooks)), writer_([this] {
          const std::lock_guard<std::mutex> lock(mutex_);
          closing_ = true;
          changed_.notify_all();
      }) {
    if (log_) writer_.Start([this] { Write(); });
}

RecordQueue::~RecordQueue() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    writer_.Join();
}

void RecordQueue::Record(ModuleRecord record) {
    // Without a log no writer runs, so the caller shows the record itself; marked recorded, a pass
    // counts as passed, not as unrecorded.
    if (!log_) {
        record.recorded = true;
        hooks_.finished(record);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.push_back({std::move(record)});
    const uint64_t mine = queued_++;
    changed_.notify_all();
    // The first record has mine = 0 and is released when shown_ reaches 1; this relies on showing
    // in queue order.
    changed_.wait(lock, [&] { return shown_ > mine; });
}

void RecordQueue::Shown(const ModuleRecord& record) {
    hooks_.finished(record);
    const std::lock_guard<std::mutex> lock(mutex_);
    ++shown_;
    changed_.notify_all();
}

void RecordQueue::GiveUp() {
    std::deque<Waiting> lost;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Takes the record Write was just trying too, as that is still at the front.
        lost.swap(waiting_);
    }
    givenUp_ += static_cast<int>(lost.size());
    log_->GaveUpWhileHeld(givenUp_);
    hooks_.failed.store(true);
    for (Waiting& waiting : lost) {
        ModuleRecord& record = waiting.record;
        record.recorded = false;
        if (record.passed) {
            record.kind = "log-locked";
            record.hint = StationLogText::kPutBackToRecord;
        }
        Shown(record);
    }
}

void RecordQueue::Write() {
    for (;;) {
        ModuleRecord record;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
            // Empty here means closing_ is set: queued records are dealt with before the writer
            // ends.
            if (waiting_.empty()) return;
            // Copied, not moved: the original must stay queued for a retry or for GiveUp.
            record = waiting_.front().record;
        }
        Text notice;
        bool held = false;
        const bool recorded = log_->TryAppend(record, &notice, held);
        if (!notice.IsEmpty()) hooks_.observer.Note(notice);
        if (held) {
            if (hooks_.stop()) {
                GiveUp();
                continue;
            }
            // Each waiting record's line says why, once.
            std::vector<QString> ports;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                for (Waiting& waiting : waiting_)
                    if (!std::exchange(waiting.said, true)) ports.push_back(waiting.record.port);
            }
            for (const QString& port : ports) hooks_.observer.RecordWaiting(port, StationLogText::kWaitingForLock);
            hooks_.host.Sleep(kLockRetryMs);
            continue;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_.pop_front();
        }
        record.recorded = recorded;
        if (!recorded) {
            // Set before Shown releases the worker, so that its next Stopping() check sees the
            // failure.
            hooks_.failed.store(true);
            hooks_.observer.Note(log_->Error());
            if (record.passed) {
                record.kind = "log-not-written";
                record.hint = StationLogText::kPutBackToRecord;
            }
        }
        Shown(record);
    }
}
