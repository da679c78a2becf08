// Throughput of the app-local scheme handler for each packaged file, next to
// raw one-shot Brotli decoding of the same stream into a fresh buffer: the
// handler's own work (path rules, lookup, sniffing, headers) should stay
// small beside the decompression it cannot avoid.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/assets/scheme.hpp"
#include "generated.hpp"

namespace {

void handler(benchmark::State& state, vireo::AssetTable table, std::string url, std::size_t size) {
    const vireo::SecurityConfig security;
    for (auto _ : state) {
        auto response = vireo::serve_asset(table, security, url, "http://vireo.localhost");
        benchmark::DoNotOptimize(response.body.data());
        if (response.status != 200 || response.body.size() != size) state.SkipWithError("wrong response");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The table's own decompression, without the handler around it.
void table_get(benchmark::State& state, vireo::AssetTable table, std::string key, std::size_t size) {
    for (auto _ : state) {
        auto bytes = table.get(key);
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void raw_decode(benchmark::State& state, std::span<const std::uint8_t> stream, std::size_t size) {
    for (auto _ : state) {
        auto out = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::size_t decoded = size;
        const auto result = BrotliDecoderDecompress(stream.size(), stream.data(), &decoded, out.get());
        benchmark::DoNotOptimize(out.get());
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The fastest repetition: on a shared machine the least disturbed run is the
// fairest comparison between handler and raw decoding.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

}  // namespace

int main(int argc, char** argv) {
    const vireo::AssetTable table = morvela::generated::assets();
    for (const vireo::AssetEntry& entry : table.entries()) {
        const std::size_t size = table.get(entry.key).value_or(std::vector<std::uint8_t>{}).size();
        const std::string key(entry.key);
        benchmark::RegisterBenchmark(("handler" + key).c_str(), handler, table, "vireo://localhost" + key, size)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark(("table_get" + key).c_str(), table_get, table, key, size)
            ->ComputeStatistics("min", fastest);
        benchmark::RegisterBenchmark(("raw_decode" + key).c_str(), raw_decode, entry.stream, size)
            ->ComputeStatistics("min", fastest);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
