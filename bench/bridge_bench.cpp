// The native side of one greet call without the engine: reading the page's
// message, and the whole of Bridge::handle (key check, origin, gate, the
// command, the answer's JSON). What the shell adds to every round trip on
// the UI thread, beside the engine's own message passing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/bridge/bridge.hpp"
#include "core/bridge/message.hpp"
#include "core/host/shell.hpp"
#include "generated.hpp"
#include "lib.hpp"

namespace {

// The message bridge.js sends for invoke('greet', {name: 'Ada'}).
std::string greet_message(std::string_view key) {
    return R"({"cmd":"greet","callback":4,"error":5,"key":")" + std::string(key) + R"(","payload":{"name":"Ada"}})";
}

struct Sink final : vireo::ReplySink {
    void send(bool ok_, std::string json_) override {
        ok = ok_;
        json = std::move(json_);
    }
    void send_bytes(std::vector<uint8_t>) override { ok = true; }
    bool ok = false;
    std::string json;
};

void parse(benchmark::State& state) {
    const std::string message = greet_message("0123456789abcdefghij");
    for (auto _ : state) {
        auto parsed = vireo::parse_message(message);
        benchmark::DoNotOptimize(parsed);
        if (!parsed) state.SkipWithError("the message did not parse");
    }
}

void handle(benchmark::State& state) {
    const vireo::InvokeHandler greet = [](vireo::Invoke& call) {
        if (call.command != "greet") return false;
        morvela::greet_command(call);
        return true;
    };
    vireo::Shell shell(morvela::generated::context(), {}, greet, {});
    const std::string message = greet_message(shell.bridge.key());
    const vireo::CallSite site{"main", "main", "https://app.morvela.example/", "vireo://localhost"};
    auto sink = std::make_shared<Sink>();
    for (auto _ : state) {
        if (!shell.bridge.handle(message, std::nullopt, site, sink) || !sink->ok) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(sink->json.data());
    }
}

}  // namespace

BENCHMARK(parse);
BENCHMARK(handle);
BENCHMARK_MAIN();
