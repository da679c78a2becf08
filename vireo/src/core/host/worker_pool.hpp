// The shell's worker pool for asynchronous commands: started on first use,
// one worker per logical processor by default.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vireo {

class WorkerPool {
public:
    explicit WorkerPool(size_t workers = 0);  // 0: one per logical processor
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `task`; the workers start with the first task. After stop()
    // the task is dropped (destroying it, which answers an unanswered call).
    void post(std::packaged_task<void()> task);
    // Drops the tasks that have not started and waits for the running ones
    // to finish. The process calls it before it ends, while everything the
    // tasks use is still alive. Idempotent; the destructor calls it.
    void stop();
    size_t size() const noexcept { return threads_.size(); }

private:
    void start();
    void work();

    size_t wanted_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::packaged_task<void()>> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace vireo
