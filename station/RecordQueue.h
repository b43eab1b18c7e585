#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "StationLog.h"
#include "WorkerGroup.h"

class StationHost;
class StationObserver;

// The station's records on their way to the log, appended in the order they came by a writer of
// their own, so that a log another program holds (flock) stops no port's module: the record
// waits, its port's line says so, and the records after it wait behind it. A stop requested while
// the log is held ends the wait: each waiting record is shown as not recorded.
class RecordQueue {
public:
    struct Hooks {
        StationHost& host;           // its Sleep between tries of the lock
        StationObserver& observer;   // the wait on a port's line, the log's notes
        std::function<bool()> stop;  // a stop requested: a held log is waited for no longer
        std::function<void(const ModuleRecord&)> finished;  // counts and shows a record, in order
        std::atomic<bool>& failed;   // set when a record could not be written
    };
    RecordQueue(StationLog* log, Hooks hooks);
    ~RecordQueue();
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    // Records and then shows `record`; returns once it is shown, recorded or not. Recorded before
    // it is shown: a PASS on the screen is a PASS in the log.
    void Record(ModuleRecord record);

private:
    void Write();  // the writer
    void Shown(const ModuleRecord& record);
    void GiveUp();  // the log held at a stop: every waiting record shown unrecorded

    StationLog* log_;
    Hooks hooks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    struct Waiting {
        ModuleRecord record;
        bool said = false;  // its line shows the wait
    };
    std::deque<Waiting> waiting_;
    uint64_t queued_ = 0;  // records ever queued
    uint64_t shown_ = 0;   // of them, shown (the first ones: they are shown in order)
    bool closing_ = false;
    int givenUp_ = 0;  // records shown unrecorded as the log stayed held at a stop
    WorkerGroup writer_;  // last: joined before the rest goes
};
