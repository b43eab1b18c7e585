/*
 * Collects the caller's samples in one buffer while the worker reads another, and swaps the two
 * when a block is full. `busy_` says who owns the handed buffer, and one condition variable
 * signals every change. Finish must be called for the last partial block, as the destructor drops
 * what was not handed over.
 */
#include "BlockPipeline.h"

BlockPipeline::BlockPipeline(Work work) : work_(std::move(work)), worker_([this] { Run(); }) {
    filling_.reserve(kBlockSamples);
}

BlockPipeline::~BlockPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

bool BlockPipeline::Add(const float* samples, size_t count) {
    if (failed_.load()) return false;
    samples_ += static_cast<qint64>(count);
    filling_.insert(filling_.end(), samples, samples + count);
    return filling_.size() < kBlockSamples || Hand();
}

bool BlockPipeline::Finish() {
    if (!filling_.empty() && !Hand()) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return !failed_.load();
}

bool BlockPipeline::Hand() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The worker reads `handed_` without the lock, so the swap has to wait until it is idle.
        changed_.wait(lock, [this] { return !busy_; });
        if (failed_.load()) return false;
        handed_.swap(filling_);
        busy_ = true;
    }
    changed_.notify_all();
    filling_.clear();
    return true;
}

void BlockPipeline::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || closing_; });
        // A block already handed over is worked before closing takes effect.
        if (!busy_) return;
        lock.unlock();
        const bool done = work_(handed_);
        lock.lock();
        if (!done) failed_.store(true);
        busy_ = false;
        changed_.notify_all();
    }
}
