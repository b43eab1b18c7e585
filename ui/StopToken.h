#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class StopToken;

// The side that asks long work to stop: a screen's 取消, Ctrl-C. Copies share one request, and
// it lives as long as any copy or token does, so neither side can outlast the other's flag.
class StopSource {
public:
    StopSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    static_assert(std::atomic<bool>::is_always_lock_free, "requested from signal handlers");

    // True when this call made the request. Safe in a signal handler.
    bool RequestStop() const noexcept { return !flag_->exchange(true); }
    bool StopRequested() const noexcept { return flag_->load(); }
    StopToken Token() const;

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// The side that looks: long work asks it between its steps. A default token is never stopped.
class StopToken {
public:
    StopToken() = default;

    bool StopRequested() const noexcept {
        for (const auto& flag : flags_)
            if (flag->load()) return true;
        return false;
    }
    // Stopped when either is: a run's own stop beside the one of the step it is in.
    StopToken Or(const StopToken& other) const {
        StopToken both = *this;
        both.flags_.insert(both.flags_.end(), other.flags_.begin(), other.flags_.end());
        return both;
    }

private:
    friend class StopSource;
    explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flags_{std::move(flag)} {}

    std::vector<std::shared_ptr<const std::atomic<bool>>> flags_;
};

inline StopToken StopSource::Token() const {
    return StopToken(flag_);
}
