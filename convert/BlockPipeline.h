#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Hands samples in blocks to `work` on a worker thread of its own, one block at a time, while
// the caller produces the next: a pass then takes about as long as the slower of the two. Once
// the work fails on a block it is given no other, and every later call says so.
class BlockPipeline {
public:
    using Work = std::function<bool(const std::vector<float>&)>;
    explicit BlockPipeline(Work work);
    ~BlockPipeline();  // lets the block in hand finish
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // False when the work has failed.
    bool Add(const float* samples, size_t count);
    // Hands the rest and waits for it; false when the work failed on any block.
    bool Finish();
    qint64 Samples() const { return samples_; }

    static constexpr size_t kBlockSamples = 65536;

private:
    bool Hand();
    void Run();

    Work work_;
    std::vector<float> filling_;  // the caller's
    std::vector<float> handed_;   // the worker's while busy_
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    bool closing_ = false;
    std::atomic<bool> failed_{false};
    qint64 samples_ = 0;
    std::thread worker_;  // last: starts when everything it uses is there
};
