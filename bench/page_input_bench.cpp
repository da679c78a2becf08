// What page input costs the UI thread at its extremes: path|resolve over many
// parts (linear since the parts are joined once), the nesting scan every
// bridge message passes, and reading an image's header before decoding.
//   vireo_page_input_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/models/image_header.hpp"
#include "core/bridge/json_depth.hpp"
#include "core/models/path_rules.hpp"

namespace {

void ResolveManyParts(benchmark::State& state) {
    const std::vector<std::string> owned(static_cast<size_t>(state.range(0)), "part");
    const std::vector<std::string_view> parts(owned.begin(), owned.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(vireo::paths::resolve(parts, "/home/user", vireo::paths::Style::Posix));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ResolveManyParts)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);

void DepthScan(benchmark::State& state) {
    // A 1 MiB message: a wide array of small objects with strings.
    std::string json = "[";
    while (json.size() < (1u << 20)) json += R"({"name":"Ada \"[{\"","v":[1,2,3]},)";
    json += "null]";
    for (auto _ : state) benchmark::DoNotOptimize(vireo::json_depth_within(json));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(DepthScan);

void DeepRefusal(benchmark::State& state) {
    const std::string json(200000, '[');
    for (auto _ : state) benchmark::DoNotOptimize(vireo::json_depth_within(json));
}
BENCHMARK(DeepRefusal);

void ImageHeader(benchmark::State& state) {
    // A PNG signature and IHDR declaring 65535 x 65535: refused from 24 bytes.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,    0,    0, 13, 'I', 'H',
                                      'D',  'R', 0,   0,   0xFF, 0xFF, 0,    0,    0xFF, 0xFF, 8, 6,  0,   0};
    for (auto _ : state) benchmark::DoNotOptimize(vireo::read_image_header(png).ok());
}
BENCHMARK(ImageHeader);

}  // namespace

BENCHMARK_MAIN();
