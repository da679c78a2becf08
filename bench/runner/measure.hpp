// One measurement of each kind: a contender's start-up, memory and bridge in
// one process run; the scheme-handler benchmark; stripped sizes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_server.hpp"
#include "contenders.hpp"

namespace bench {

struct BridgeRun {
    std::string transport;
    double p50_ms = 0, p99_ms = 0;
    std::optional<double> inflight_ms;  // nothing when not all calls settled in time
    int inflight_count = 0, inflight_resolved = 0;
    int wrong = 0;
};

struct Run {
    std::string error;                        // empty when the run worked
    double startup_ms = 0;                    // exec -> the page's load event
    double pss_mb = 0;                        // whole process tree, 1 s after load
    std::map<std::string, double> pss_parts;  // by process name
    std::optional<BridgeRun> bridge;
};

// Starts `contender`, waits for its page's load event, reads the tree's PSS
// one second later, runs the bridge task when asked, and ends the tree.
Run run_contender(BenchServer& server, const Contender& contender, bool bridge);

struct SchemeFile {
    std::string key;
    double handler_bps = 0, raw_bps = 0, table_bps = 0;
};
// Runs the scheme-handler benchmark; an error text when it fails.
std::optional<std::vector<SchemeFile>> scheme_benchmark(const std::string& binary, double min_time, int repetitions,
                                                        std::string& error);

// The native side of one greet call, without the engine (nanoseconds).
struct NativeCall {
    double parse_ns = 0, handle_ns = 0;
};
std::optional<NativeCall> bridge_benchmark(const std::string& binary, double min_time, int repetitions,
                                           std::string& error);

// Size in bytes of `file` after strip, or nothing.
std::optional<long> stripped_size(const std::string& file);

}  // namespace bench
