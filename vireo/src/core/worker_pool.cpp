/*
 * Runs posted tasks on a fixed number of threads, started by the first post, so an unused pool has
 * none. Posters and workers share one queue under the mutex, and destruction lets the workers
 * empty it before joining them.
 */
#include "worker_pool.hpp"

#include "os.hpp"

namespace vireo {

WorkerPool::WorkerPool(size_t workers)
    : wanted_(workers != 0 ? workers : std::max(1u, std::thread::hardware_concurrency())) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::packaged_task<void()> task) {
    {
        std::lock_guard lock(mutex_);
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
            // An empty queue here means stopping_ is set; testing the queue, not the flag, lets
            // tasks already queued run.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace vireo
