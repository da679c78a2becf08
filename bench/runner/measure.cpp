/*
 * Starts the programs under test and turns what they report into the numbers of the report.
 * run_contender follows one process tree from launch to kill: the benchmark server passes on the
 * page's events, /proc gives the memory, and the bridge task comes last. scheme_benchmark and
 * bridge_benchmark both go through google_benchmark, which runs a binary, reads its JSON file and
 * groups the repetitions by name, and then best_of picks one value per group. Expected failures
 * come back as an error text or an empty optional, so the caller has to check these before using
 * the numbers.
 */
#include "measure.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "process.hpp"
#include "process_tree.hpp"
#include "stats.hpp"

namespace bench {
namespace {

using namespace std::chrono_literals;

// Fractional milliseconds since the Unix epoch, the scale on which the page's "t" is compared with
// the runner's own clock.
double epoch_ms(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// A reply with an "error" key yields nothing and fills `error`; otherwise the percentiles are
// computed here from the raw sequential times, and an empty list gives 0 for both.
std::optional<BridgeRun> parse_bridge(const nlohmann::json& body, std::string& error) {
    if (body.contains("error")) {
        error = body.value("error", "bridge failed");
        return std::nullopt;
    }
    BridgeRun run;
    run.transport = body.value("transport", "");
    std::vector<double> times = body.value("sequential", std::vector<double>{});
    run.p50_ms = percentile(times, 50);
    run.p99_ms = percentile(times, 99);
    // at() throws when the key is missing, so a reply without "error" must carry "inflight"; the
    // value() reads fall back to defaults instead.
    const auto& inflight = body.at("inflight");
    run.inflight_count = inflight.value("count", 0);
    run.inflight_resolved = inflight.value("resolved", 0);
    // A missing or null "ms" leaves inflight_ms empty, which the report shows as calls that did
    // not settle.
    if (inflight.contains("ms") && inflight["ms"].is_number()) run.inflight_ms = inflight["ms"].get<double>();
    run.wrong = body.value("wrong", 0);
    return run;
}

}  // namespace

Run run_contender(BenchServer& server, const Contender& contender, bool bridge) {
    Run run;
    // The directories named by the XDG_ variables have to exist before the process starts with
    // this environment.
    for (const auto& [name, dir] : contender.env)
        if (name.starts_with("XDG_")) std::system(("mkdir -p '" + dir + "'").c_str());
    server.reset();
    // The wall clock, not the steady one, because the load time is stamped by another process. It
    // is read just before the launch, so process creation counts as start-up.
    const auto exec_time = std::chrono::system_clock::now();
    e2e::Process process(contender.argv, contender.env);
    auto loaded = server.wait_event("loaded", 60s);
    if (!loaded) {
        run.error = "no load event within 60 s; stderr: " + process.stderr_text().substr(0, 400);
    } else {
        // With exec at 1000000.0 ms and "t" at 1000350.5 ms, start-up is 350.5 ms.
        run.startup_ms = loaded->body.value("t", 0.0) - epoch_ms(exec_time);
        // Rebuilds the load moment on the runner's clock (350.5 ms becomes 350500 us), so the
        // memory is read one second after the load itself, however late the event arrived.
        const auto load_time = exec_time + std::chrono::microseconds(static_cast<long>(run.startup_ms * 1000));
        std::this_thread::sleep_until(load_time + 1s);
        for (const ProcessMemory& m : tree_memory(process.pid())) {
            // KiB to decimal megabytes: 100000 KiB is 102.4 MB.
            const double mb = static_cast<double>(m.pss_kib) * 1024 / 1e6;
            run.pss_mb += mb;
            // Added up, since several processes of one tree may share a name.
            run.pss_parts[m.name] += mb;
        }
        // The bridge task runs after the memory reading, so its calls do not add to the PSS
        // figure.
        if (bridge && contender.measures_bridge) {
            const BridgeCounts& c = contender.counts;
            server.send_task({{"bridge",
                               {{"warmup", c.warmup},
                                {"sequential", c.sequential},
                                {"inflight", c.inflight},
                                {"timeout_ms", c.timeout_ms}}}});
            // The runner waits 120 s longer than the timeout it sends along: with timeout_ms at
            // 10000 it gives up after 130 s. A failure here sets run.error, and the report then
            // leaves out this run's start-up and memory as well.
            auto result = server.wait_event("bridge", std::chrono::milliseconds(c.timeout_ms) + 120s);
            if (!result) run.error = "no bridge result in time";
            else run.bridge = parse_bridge(result->body, run.error);
        }
    }
    // The tree is killed while the root is still there to find its descendants from; wait() comes
    // second, because kill_tree does not wait for the root.
    kill_tree(process.pid());
    process.wait(5s);
    return run;
}

namespace {

// Runs a Google Benchmark binary: each benchmark's repetitions by name.
std::optional<std::map<std::string, std::vector<nlohmann::json>>> google_benchmark(const std::string& binary,
                                                                                   double min_time, int repetitions,
                                                                                   std::string& error) {
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char json_path[] = "/tmp/vireo-micro-bench-XXXXXX";
    int fd = mkstemp(json_path);
    if (fd < 0) {
        error = "cannot create a temporary file";
        return std::nullopt;
    }
    // Only the name is needed; the benchmark opens the file by itself.
    close(fd);
    auto out = e2e::run_capture(
        {binary, "--benchmark_out_format=json", std::string("--benchmark_out=") + json_path,
         "--benchmark_min_time=" + std::to_string(min_time), "--benchmark_repetitions=" + std::to_string(repetitions),
         "--benchmark_enable_random_interleaving=true"},
        600s);
    std::ifstream in(json_path);
    // With exceptions turned off, an empty or broken file gives a discarded value that is not an
    // object, so the check below covers it together with a run that failed.
    auto doc = nlohmann::json::parse(in, nullptr, false);
    unlink(json_path);
    if (!out || !doc.is_object()) {
        error = binary + " failed";
        return std::nullopt;
    }
    std::map<std::string, std::vector<nlohmann::json>> runs;
    for (const auto& b : doc["benchmarks"]) {
        // With repetitions, Google Benchmark also lists aggregates such as mean and stddev; they
        // would distort the minimum and maximum.
        if (b.value("run_type", "") != "iteration") continue;
        if (b.contains("error_occurred") && b["error_occurred"] == true) {
            error = binary + ": " + b.value("error_message", "a benchmark failed");
            return std::nullopt;
        }
        // The repetitions of a benchmark share one run_name, so five repetitions end up as five
        // entries under one key.
        runs[b.value("run_name", b.value("name", ""))].push_back(b);
    }
    return runs;
}

// The best repetition of one field (the highest rate, or the lowest time):
// on a shared machine the least disturbed run is the fairest comparison,
// and every contender in a micro-benchmark gets the same treatment.
double best_of(const std::vector<nlohmann::json>& runs, const char* field, bool higher_is_better) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.value(field, 0.0));
    const Summary s = summarize(values);
    return higher_is_better ? s.max : s.min;
}

}  // namespace

// Joins the up to three benchmarks of each file into one SchemeFile. The map makes the result
// sorted by key, and a rate that was not reported stays 0.
std::optional<std::vector<SchemeFile>> scheme_benchmark(const std::string& binary, double min_time, int repetitions,
                                                        std::string& error) {
    auto runs = google_benchmark(binary, min_time, repetitions, error);
    if (!runs) return std::nullopt;
    std::map<std::string, SchemeFile> files;
    for (const auto& [name, list] : *runs) {
        const double rate = best_of(list, "bytes_per_second", true);
        auto slash = name.find('/');
        if (slash == std::string::npos) continue;
        // The key keeps its slash: "raw_decode/index.html" splits into kind "raw_decode" and key
        // "/index.html". Only the first slash splits, so a key may hold further ones.
        std::string kind = name.substr(0, slash), key = name.substr(slash);
        SchemeFile& f = files[key];
        f.key = key;
        if (kind == "handler") f.handler_bps = rate;
        else if (kind == "raw_decode") f.raw_bps = rate;
        else if (kind == "table_get") f.table_bps = rate;
    }
    std::vector<SchemeFile> list;
    for (auto& [key, f] : files) list.push_back(f);
    return list;
}

// Needs both benchmarks, since half a result is of no use to the report. real_time is taken over
// unconverted, so the binary has to report nanoseconds, Google Benchmark's default unit.
std::optional<NativeCall> bridge_benchmark(const std::string& binary, double min_time, int repetitions,
                                           std::string& error) {
    auto runs = google_benchmark(binary, min_time, repetitions, error);
    if (!runs) return std::nullopt;
    if (!runs->count("parse") || !runs->count("handle")) {
        error = binary + " did not report parse and handle";
        return std::nullopt;
    }
    return NativeCall{best_of(runs->at("parse"), "real_time", false), best_of(runs->at("handle"), "real_time", false)};
}

// Strips into a temporary copy, which leaves `file` as it was, and removes the copy whether or not
// strip worked.
std::optional<long> stripped_size(const std::string& file) {
    char out_path[] = "/tmp/vireo-stripped-XXXXXX";
    int fd = mkstemp(out_path);
    if (fd < 0) return std::nullopt;
    close(fd);
    auto ok = e2e::run_capture({"strip", "-o", out_path, file}, 60s);
    struct stat st {};
    std::optional<long> size;
    // mkstemp has already created an empty file, so stat alone would succeed with size 0; `ok` has
    // to be tested too.
    if (ok && stat(out_path, &st) == 0) size = static_cast<long>(st.st_size);
    unlink(out_path);
    return size;
}

}  // namespace bench
