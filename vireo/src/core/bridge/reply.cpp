/*
 * Answers a command call at most once: each reply moves the sink out through take(), so a second
 * one is fatal, and a call still unanswered at destruction is rejected.
 */
#include "vireo/fatal.hpp"
#include "vireo/invoke.hpp"

namespace vireo {

Reply& Reply::operator=(Reply&& other) noexcept {
    // Without this test, self-assignment would reject a call that is still waiting for its answer.
    if (this != &other) {
        if (sink_) send(false, Json("command returned without a reply").dump());
        sink_ = std::move(other.sink_);
    }
    return *this;
}

Reply::~Reply() {
    // A handler that drops its call unanswered must not leave the page's
    // promise pending forever.
    if (sink_) send(false, Json("command returned without a reply").dump());
}

std::shared_ptr<ReplySink> Reply::take() {
    if (!sink_) fatal("a command reply was sent twice or on an empty reply channel");
    // The move leaves sink_ null, which tells the destructor that nothing is owed.
    return std::move(sink_);
}

void Reply::send(bool ok, std::string json) { take()->send(ok, std::move(json)); }

void Reply::resolve(const Json& value) && { send(true, value.dump()); }
// The text goes out unchecked, so the caller must pass finished JSON: a string needs its quotes.
void Reply::resolve_raw(std::string json) && { send(true, std::move(json)); }
void Reply::resolve_bytes(std::vector<uint8_t> bytes) && { take()->send_bytes(std::move(bytes)); }
void Reply::reject(std::string_view message) && { send(false, Json(message).dump()); }

}  // namespace vireo
