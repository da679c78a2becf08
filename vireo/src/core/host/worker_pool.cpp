// The shell's worker pool.
#include "core/host/worker_pool.hpp"

#include "core/host/os.hpp"

namespace vireo {

WorkerPool::WorkerPool(size_t workers)
    : wanted_(workers != 0 ? workers : std::max(1u, std::thread::hardware_concurrency())) {}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
    std::deque<std::packaged_task<void()>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        // Taking the threads out makes a second stop() find nothing to join. The joins happen
        // after the lock is released, because a waking worker needs the mutex to see stopping_. A
        // task must not call stop(): its worker would join itself.
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (auto& t : threads) t.join();
    // Destroyed outside the lock: a dropped call answers as it goes.
    dropped.clear();
}

void WorkerPool::post(std::packaged_task<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // `task` is destroyed on the way out
        // Runs under the lock, so simultaneous first posts start the workers once.
        if (threads_.empty()) start();
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void WorkerPool::start() {
    threads_.reserve(wanted_);
    for (size_t i = 0; i < wanted_; ++i) threads_.emplace_back([this] { work(); });
}

void WorkerPool::work() {
    os::set_current_thread_name("vireo-worker");
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_ || queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, so tasks overlap and may post more. An exception is stored in the task's
        // future, not thrown here.
        task();
    }
}

}  // namespace vireo
