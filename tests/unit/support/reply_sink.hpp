// A reply sink that records what a call answered, for tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vireo/invoke.hpp"

namespace vireo::testing {

struct Recorded {
    bool ok;
    Json value;
};

class RecordingSink final : public ReplySink {
public:
    void send(bool ok, std::string json) override { answers.push_back({ok, Json::parse(json)}); }
    void send_bytes(std::vector<uint8_t> bytes) override { answers.push_back({true, Json::binary(std::move(bytes))}); }
    std::vector<Recorded> answers;
};

}  // namespace vireo::testing
