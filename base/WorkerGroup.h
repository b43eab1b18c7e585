#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

// Threads that end with the group: its destructor asks them to stop (when told how) and joins
// every one, so that no return or exception between starting and joining leaves one running on
// what its owner is about to destroy. Declare it after everything its workers use.
//
// A worker that throws does not end the program: the group asks the others to stop, and Join()
// rethrows the first exception on the caller's thread once all have ended. `askToStop` may
// therefore be called from a worker's thread, and more than once.
class WorkerGroup {
public:
    explicit WorkerGroup(std::function<void()> askToStop = {}) : askToStop_(std::move(askToStop)) {}
    // Only waits: it may run while another exception leaves, so a worker's is dropped here.
    ~WorkerGroup() {
        if (askToStop_ && !workers_.empty()) askToStop_();
        Wait(QDeadlineTimer::Forever);
    }
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Throws when the system gives no thread: the work would otherwise be left undone unnoticed.
    void Start(std::function<void()> work) {
        workers_.emplace_back(QThread::create([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                Failed(std::current_exception());
            }
        }));
        QThread& worker = *workers_.back();
        worker.start();
        if (!worker.isRunning() && !worker.isFinished()) {
            workers_.pop_back();
            throw std::runtime_error("no thread could be started");
        }
    }
    // Waits for every worker to end, then rethrows the first exception one of them threw.
    void Join() {
        Wait(QDeadlineTimer::Forever);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    // Waits up to `timeout` for every worker to end: whether all have.
    bool WaitFor(std::chrono::milliseconds timeout) { return Wait(QDeadlineTimer(timeout)); }
    size_t Size() const { return workers_.size(); }

private:
    bool Wait(QDeadlineTimer deadline) {
        for (const auto& worker : workers_)
            if (!worker->wait(deadline)) return false;
        return true;
    }

    void Failed(std::exception_ptr failure) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::move(failure);
        }
        if (askToStop_) askToStop_();
    }

    std::function<void()> askToStop_;
    std::vector<std::unique_ptr<QThread>> workers_;
    std::mutex mutex_;
    std::exception_ptr failure_;  // the first a worker threw, until Join() rethrows it
};
