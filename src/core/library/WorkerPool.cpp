#include "WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Helper threads parked on a condition variable between runs. A run opens
// places for as many helpers as it wants; each helper takes at most one
// place in a run, and the run waits for those inside before it returns.
class WorkerPool {
public:
    void Run(int count, void (*run)(void*), void* context) {
        // One caller's run at a time; another caller, or the work itself
        // asking for workers, goes on alone rather than wait.
        std::unique_lock<std::mutex> alone(runs_, std::try_to_lock);
        if (count < 2 || !alone.owns_lock()) {
            run(context);
            return;
        }
        Open(count - 1, run, context);
        const Closing closing{*this};
        run(context);
    }

private:
    struct Closing {
        WorkerPool& pool;
        ~Closing() { pool.Close(); }
    };

    void Open(int helpers, void (*run)(void*), void* context) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (; threads_ < helpers; ++threads_) {
            try {
                std::thread(&WorkerPool::Serve, this).detach();
            } catch (const std::system_error&) {
                break;
            } catch (const std::bad_alloc&) {
                break;
            }
        }
        run_ = run;
        context_ = context;
        ++generation_;
        open_ = std::min(helpers, threads_);
        if (open_ > 0) wake_.notify_all();
    }

    // Once the caller's share is done every job has been taken: helpers
    // that have not woken yet would find nothing left.
    void Close() {
        std::unique_lock<std::mutex> lock(mutex_);
        open_ = 0;
        done_.wait(lock, [this] { return inside_ == 0; });
    }

    void Serve() {
        uint64_t served = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return open_ > 0 && generation_ != served; });
            served = generation_;
            --open_;
            ++inside_;
            void (*const run)(void*) = run_;
            void* const context = context_;
            lock.unlock();
            run(context);
            lock.lock();
            if (--inside_ == 0) done_.notify_all();
        }
    }

    std::mutex runs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    void (*run_)(void*) = nullptr;
    void* context_ = nullptr;
    uint64_t generation_ = 0;
    int threads_ = 0;
    int open_ = 0;
    int inside_ = 0;
};

} // namespace

void RunOnWorkers(int count, void (*run)(void*), void* context) {
    // Never destroyed: parked helpers wait on it until the process ends, and
    // a block may still be saved while other objects are destroyed at exit.
    static WorkerPool& pool = *new WorkerPool;
    pool.Run(count, run, context);
}
