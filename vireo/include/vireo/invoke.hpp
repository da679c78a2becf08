// A command bridge call as the native side sees it: command name, payload,
// who called (window, view, page origin) and a reply channel that accepts
// exactly one success or error value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "vireo/permissions.hpp"

namespace vireo {

using Json = nlohmann::json;

// Where the calling document came from: the app-local origin (or another
// scheme the shell serves), or a remote address.
struct Origin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Remote;
    std::string url;  // the calling document's address
    bool local() const noexcept { return kind == Kind::Local; }
};

// A call's arguments: a JSON value (as a rule an object), or raw bytes.
using Payload = std::variant<Json, std::vector<uint8_t>>;

// Receives the one answer of a call. Implemented by the bridge; it may be
// handed the answer on any thread and delivers it to the page on the main
// thread.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    // `json` is the serialised success or error value.
    virtual void send(bool ok, std::string json) = 0;
    // A success whose value is raw bytes: the page receives a Uint8Array.
    virtual void send_bytes(std::vector<uint8_t> bytes) = 0;
};

// The reply channel of one call. Move-only; answering consumes it, so a
// second answer cannot be written without a std::move that leaves an empty
// channel behind, and answering an empty channel is a caught programming
// error (fatal). A channel dropped unanswered rejects the call.
class Reply {
public:
    Reply() = default;
    explicit Reply(std::shared_ptr<ReplySink> sink) : sink_(std::move(sink)) {}
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void resolve(const Json& value) &&;
    // Resolves with an already serialised JSON value.
    void resolve_raw(std::string json) &&;
    // Resolves with bytes, which the page receives as a Uint8Array (never
    // as an array of numbers: a picture's pixels stay the size they are).
    void resolve_bytes(std::vector<uint8_t> bytes) &&;
    void reject(std::string_view message) &&;

    explicit operator bool() const noexcept { return sink_ != nullptr; }

private:
    void send(bool ok, std::string json);
    std::shared_ptr<ReplySink> take();
    std::shared_ptr<ReplySink> sink_;
};

struct Invoke {
    std::string command;
    Payload payload;
    std::string window;   // label of the calling window
    std::string webview;  // label of the calling view
    Origin origin;
    std::vector<ResolvedEntry> acl;  // entries the permission gate matched
    Reply reply;
};

}  // namespace vireo
