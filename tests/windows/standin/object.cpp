// Reference counting of the stand-in's objects: counts that go below zero
// and calls through released pointers end the process; the names of the
// objects still referenced are listed when the process ends.
#include <mutex>
#include <set>

#include "standin.hpp"

namespace standin {
namespace {

std::mutex lock;
std::multiset<std::string>& alive() {
    static std::multiset<std::string> names;
    return names;
}

}  // namespace

Tracked::Tracked(std::string name) : name_(std::move(name)) {
    std::lock_guard guard(lock);
    alive().insert(name_);
}

ULONG Tracked::add_ref() {
    if (refs_ <= 0) violation(name_ + ".AddRef on a released object");
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG Tracked::release() {
    LONG left = InterlockedDecrement(&refs_);
    if (left < 0) violation(name_ + ".Release on a released object (count below zero)");
    if (left == 0) {
        {
            std::lock_guard guard(lock);
            alive().erase(alive().find(name_));
        }
        last_release();
    }
    return static_cast<ULONG>(left);
}

void Tracked::enter(std::string_view method, const std::string& args) const {
    const std::string call = name_ + "." + std::string(method);
    if (refs_ <= 0) violation(call + " called through a released pointer");
    require_ui_thread(call);
    if (method != "QueryInterface") log(args.empty() ? call : call + " " + args);
}

std::vector<std::string> Tracked::live() {
    std::lock_guard guard(lock);
    return {alive().begin(), alive().end()};
}

}  // namespace standin
