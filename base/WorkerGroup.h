#pragma once

#include <QThread>
#include <functional>
#include <memory>
#include <vector>

// Threads that end with the group: its destructor asks them to stop (when told how) and joins
// every one, so that no return between starting and joining leaves one running on what its
// owner is about to destroy. Declare it after everything its workers use.
class WorkerGroup {
public:
    explicit WorkerGroup(std::function<void()> askToStop = {}) : askToStop_(std::move(askToStop)) {}
    ~WorkerGroup() {
        if (askToStop_ && !workers_.empty()) askToStop_();
        Join();
    }
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    void Start(std::function<void()> work) {
        workers_.emplace_back(QThread::create(std::move(work)));
        workers_.back()->start();
    }
    // Waits for every worker to end.
    void Join() {
        for (const auto& worker : workers_) worker->wait();
    }
    size_t Size() const { return workers_.size(); }

private:
    std::function<void()> askToStop_;
    std::vector<std::unique_ptr<QThread>> workers_;
};
