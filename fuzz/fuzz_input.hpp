// Small helpers shared by the fuzz targets: splitting one input into parts
// and stopping with a message when a property fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vireo/invoke.hpp"

namespace fuzz {

// Reads consecutive parts of one input: a flag byte, then fields separated by
// NUL bytes (the last field takes the rest).
class Input {
public:
    Input(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    uint8_t byte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    std::string_view field() {
        const size_t end = rest_.find('\0');
        const std::string_view out = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        return out;
    }

    std::string_view rest() {
        const std::string_view out = rest_;
        rest_ = {};
        return out;
    }

private:
    std::string_view rest_;
};

inline std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A broken property: report it and abort, which libFuzzer records as a crash.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) broken(what);
}

// Records the answers a call sends, to check that each call gets at most one.
struct CountingSink final : vireo::ReplySink {
    void send(bool ok_, std::string json_) override {
        ++answers;
        ok = ok_;
        json = std::move(json_);
    }
    void send_bytes(std::vector<uint8_t>) override {
        ++answers;
        ok = true;
    }
    int answers = 0;
    bool ok = false;
    std::string json;
};

}  // namespace fuzz
