#include "WorkerPool.h"

#include <QDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Work as the blocks give it: jobs taken from a shared counter, each done
// once, with the threads that took part.
struct CountedWork {
    explicit CountedWork(int jobs) : done(size_t(jobs)) {}
    std::vector<std::atomic<int>> done;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::vector<pid_t> entered;

    void operator()() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            entered.push_back(gettid());
        }
        for (size_t i = next++; i < done.size(); i = next++) {
            ++done[i];
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    bool EveryJobOnce() const {
        for (const auto& d : done)
            if (d != 1) return false;
        return true;
    }
};

template <typename Work> void OnPool(int count, Work& work) {
    RunOnWorkers(
        count, [](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

std::set<pid_t> ThreadsNow() {
    std::set<pid_t> threads;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs))
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            threads.insert(pid_t(name.toInt()));
    return threads;
}

} // namespace

// Every job is done once; the caller is one of the workers, and no thread
// takes part twice or beyond the count.
TEST(WorkerPoolTest, EveryJobIsDoneOnceByAtMostCountWorkersTheCallerAmongThem) {
    for (const int count : {1, 2, 5}) {
        CountedWork work(200);
        OnPool(count, work);
        EXPECT_TRUE(work.EveryJobOnce()) << count;
        const std::set<pid_t> distinct(work.entered.begin(), work.entered.end());
        EXPECT_EQ(distinct.size(), work.entered.size()) << count;
        EXPECT_LE(int(work.entered.size()), count);
        EXPECT_EQ(distinct.count(gettid()), 1u) << count;
    }
}

// Once started, the helpers serve every later run: a save of many blocks
// starts no thread of its own.
TEST(WorkerPoolTest, LaterRunsStartNoThreads) {
    CountedWork first(100);
    OnPool(4, first);
    const std::set<pid_t> before = ThreadsNow();
    std::set<pid_t> helpers;
    for (int run = 0; run < 20; ++run) {
        CountedWork work(40);
        OnPool(4, work);
        ASSERT_TRUE(work.EveryJobOnce()) << run;
        helpers.insert(work.entered.begin(), work.entered.end());
    }
    for (const pid_t helper : helpers)
        EXPECT_EQ(before.count(helper), 1u) << helper << " was started for a later run";
    EXPECT_GT(helpers.size(), 1u);
}

// Callers on several threads at once, and work that itself asks for
// workers, all finish with every job done.
TEST(WorkerPoolTest, CallersAtOnceAndWorkInsideWorkAllFinish) {
    std::vector<std::thread> callers;
    std::atomic<int> good{0};
    for (int caller = 0; caller < 4; ++caller)
        callers.emplace_back([&good] {
            for (int run = 0; run < 25; ++run) {
                CountedWork work(30);
                OnPool(3, work);
                if (work.EveryJobOnce()) ++good;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(good, 100);

    CountedWork outer(8);
    std::atomic<int> innerGood{0};
    auto nested = [&] {
        outer();
        CountedWork inner(20);
        OnPool(3, inner);
        if (inner.EveryJobOnce()) ++innerGood;
    };
    OnPool(3, nested);
    EXPECT_TRUE(outer.EveryJobOnce());
    EXPECT_EQ(innerGood, int(outer.entered.size()));
}

// An exception from the caller's share leaves the run only after the
// helpers, which use the caller's objects, are done with them.
TEST(WorkerPoolTest, AnExceptionOnTheCallerWaitsForTheHelpers) {
    const pid_t caller = gettid();
    std::atomic<int> entered{0}, left{0};
    auto work = [&] {
        if (gettid() != caller) {
            ++entered;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ++left;
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (entered == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        throw std::runtime_error("caller's share failed");
    };
    EXPECT_THROW(OnPool(2, work), std::runtime_error);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}
