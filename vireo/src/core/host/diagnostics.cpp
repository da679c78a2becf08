#include "vireo/diagnostics.hpp"

#include <memory>
#include <mutex>

namespace vireo::diag {
namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

// Held by shared pointer so that emit() can call the sink outside the lock: a
// sink that itself emits, or one being replaced meanwhile, cannot deadlock.
std::shared_ptr<const Sink>& sink_slot() {
    static std::shared_ptr<const Sink> slot;
    return slot;
}

}  // namespace

void set_sink(Sink sink) {
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::lock_guard lock(sink_mutex());
    sink_slot() = std::move(next);
}

void emit(Level level, std::string_view message) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(sink_mutex());
        sink = sink_slot();
    }
    if (sink) (*sink)(level, message);
}

}  // namespace vireo::diag
