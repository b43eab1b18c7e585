#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "WorkerGroup.h"

namespace {

using namespace std::chrono_literals;

// Workers that run until they are asked to stop, counting themselves while they run. One never
// asked gives up after a while, so that a fault fails the test rather than hanging it.
struct Crew {
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::atomic<int> started{0};
    std::atomic<int> neverAsked{0};

    std::function<void()> Worker() {
        return [this] {
            ++running;
            ++started;
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            while (!stop && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
            if (!stop) ++neverAsked;
            --running;
        };
    }
    std::function<void()> Thrower(const char* what) {
        return [this, what] {
            // Thrown once the others are under way, so that they have something to be stopped from.
            while (started < 2) std::this_thread::sleep_for(1ms);
            throw std::runtime_error(what);
        };
    }
};

TEST(WorkerGroupTest, AWorkerThatThrowsStopsTheOthersAndJoinRethrowsOnTheCallersThread) {
    Crew crew;
    WorkerGroup group([&crew] { crew.stop = true; });
    group.Start(crew.Worker());
    group.Start(crew.Worker());
    group.Start(crew.Thrower("first"));
    try {
        group.Join();
        FAIL() << "nothing rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(crew.running, 0);
    EXPECT_EQ(crew.neverAsked, 0);
    group.Join();  // rethrown once only
}

// The owner's exception leaves, whatever its workers threw, and only once all have ended.
TEST(WorkerGroupTest, AnExceptionOfTheOwnersWaitsForEveryWorker) {
    Crew crew;
    try {
        WorkerGroup group([&crew] { crew.stop = true; });
        group.Start(crew.Worker());
        group.Start(crew.Worker());
        group.Start(crew.Thrower("a worker's"));
        while (crew.started < 2) std::this_thread::sleep_for(1ms);
        throw std::logic_error("the owner's");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the owner's");
    }
    EXPECT_EQ(crew.running, 0);
    EXPECT_EQ(crew.neverAsked, 0);
}

TEST(WorkerGroupTest, WaitForSaysWhetherEveryWorkerHasEnded) {
    Crew crew;
    WorkerGroup group;
    group.Start(crew.Worker());
    EXPECT_FALSE(group.WaitFor(1ms));
    crew.stop = true;
    EXPECT_TRUE(group.WaitFor(1h));
    EXPECT_EQ(crew.running, 0);
}

}  // namespace
