// vireo_bench: measures morvela beside the bare engine (the floor program) and
// pywebview in one run, alternating the contenders, and prints medians,
// min-max, ratios to the floor and the budgets.
//   vireo_bench --cert FILE --key FILE [--host NAME] [--port N] [--rounds N]
//               [--warmup N] [--quick] [--no-pywebview] [--only NAME]... [--remote-only|--packaged-only]
//               [--sequential N] [--inflight N] [--json FILE]
// The host name must resolve to 127.0.0.1 and the certificate must be
// trusted by the system; scripts/bench.sh arranges both for the run.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "bench_server.hpp"
#include "contenders.hpp"
#include "measure.hpp"
#include "process.hpp"
#include "report.hpp"

namespace {

using namespace std::chrono_literals;

// `warmup` counts whole rounds that are run but not recorded. It is separate from counts.warmup,
// which only --quick changes.
struct Options {
    std::string cert, key, host = "bench.morvela.test", json_out;
    int port = 47443, rounds = 7, warmup = 1, scheme_repetitions = 9;
    double scheme_min_time = 0.2;
    bool pywebview = true;
    std::vector<std::string> only;  // contender names; empty: all
    std::vector<bench::Page> pages{bench::Page::Remote, bench::Page::Packaged};
    bench::BridgeCounts counts;
};

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Options apply from left to right, and later ones win: "--quick --rounds 3" runs three rounds,
// "--rounds 3 --quick" just one.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps `i` past the value it returns, so the loop does not see it as an option. After the
        // last argument it gives "", which atoi reads as 0.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--cert") o.cert = value();
        else if (a == "--key") o.key = value();
        else if (a == "--host") o.host = value();
        else if (a == "--port") o.port = std::atoi(value().c_str());
        else if (a == "--rounds") o.rounds = std::atoi(value().c_str());
        else if (a == "--warmup") o.warmup = std::atoi(value().c_str());
        else if (a == "--json") o.json_out = value();
        else if (a == "--no-pywebview") o.pywebview = false;
        else if (a == "--only") o.only.push_back(value());
        else if (a == "--remote-only") o.pages = {bench::Page::Remote};
        else if (a == "--packaged-only") o.pages = {bench::Page::Packaged};
        else if (a == "--sequential") o.counts.sequential = std::atoi(value().c_str());
        else if (a == "--inflight") o.counts.inflight = std::atoi(value().c_str());
        else if (a == "--quick") {
            // One pass of everything with tiny counts: proves the harness works.
            o.rounds = 1;
            o.warmup = 0;
            o.counts = bench::BridgeCounts{5, 20, 50, 10000};
            o.scheme_min_time = 0.001;
            o.scheme_repetitions = 1;
        } else {
            std::cerr << "vireo_bench: unknown argument " << a << "\n";
            return false;
        }
    }
    if (o.cert.empty() || o.key.empty()) {
        std::cerr
            << "usage: vireo_bench --cert FILE --key FILE [--host NAME] [--port N] [--rounds N] [--warmup N] "
               "[--quick] [--no-pywebview] [--only NAME]... [--remote-only|--packaged-only] [--sequential N] [--inflight N] [--json FILE]\n";
        return false;
    }
    return true;
}

// A private Xvfb with openbox (maximizing needs a window manager) unless a
// display is already set.
struct Display {
    // Members are destroyed in reverse order, so the window manager goes before the X server it is
    // connected to.
    std::unique_ptr<e2e::Process> xvfb, wm;
    bool start() {
        // An empty DISPLAY counts as unset.
        if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') return true;
        xvfb = std::make_unique<e2e::Process>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                                       "1920x1080x24", "-nolisten", "tcp", "-noreset"});
        // With -displayfd 1, Xvfb picks a free display number itself and prints it once it is
        // ready; "99" becomes DISPLAY=:99. The variable has to be set before openbox starts, or
        // openbox would not find the display.
        auto number = xvfb->read_line(15s);
        if (!number) return false;
        setenv("DISPLAY", (":" + *number).c_str(), 1);
        wm = std::make_unique<e2e::Process>(std::vector<std::string>{"openbox", "--sm-disable"});
        // A window manager announces itself through this root window property. Without the wait,
        // the first contender could ask to be maximized before openbox is there to do it.
        return e2e::wait_until(
            [] {
                auto out = e2e::run_capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, 2s);
                return out && out->find("window id") != std::string::npos;
            },
            15s, 100ms);
    }
};

// Tries the real imports, since an interpreter alone says nothing about the modules. The WebKit2
// version has to be chosen before the import that loads it.
bool pywebview_available(const bench::Paths& paths) {
    return access(paths.python.c_str(), X_OK) == 0 &&
           e2e::run_capture({paths.python, "-c",
                             "import gi; gi.require_version('WebKit2', '4.0'); "
                             "from gi.repository import WebKit2; import webview"},
                            30s)
               .has_value();
}

// Names must match in full: "floor" does not select "floor (handler)". The order of the list is
// kept, and a name that matches nothing is ignored.
std::vector<bench::Contender> selected(std::vector<bench::Contender> list, const std::vector<std::string>& only) {
    if (only.empty()) return list;
    std::erase_if(list,
                  [&](const bench::Contender& c) { return std::find(only.begin(), only.end(), c.name) == only.end(); });
    return list;
}

}  // namespace

// Exits with 2 for bad arguments, and with 1 when the display or server cannot start or any
// measurement failed. A failed measurement is counted and the run goes on, so the report still
// shows the rest.
int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    // The values follow the declaration order of Paths; `python` comes last there and keeps its
    // default.
    bench::Paths paths{VIREO_BENCH_FLOOR,     VIREO_BENCH_MORVELA,  VIREO_BENCH_MORVELA_PACKAGED,
                       VIREO_BENCH_WEBEXT,    VIREO_BENCH_SCHEME,   VIREO_BENCH_BRIDGE,
                       VIREO_BENCH_PYWEBVIEW, VIREO_BENCH_FRONTEND, VIREO_BENCH_PAGE};
    // The micro-benchmarks first, on a quiet machine: no display, no engine
    // processes winding down from a contender's run.
    bench::Results results;
    int failures = 0;
    std::string scheme_error;
    auto scheme = bench::scheme_benchmark(paths.scheme_bench, options.scheme_min_time, options.scheme_repetitions,
                                          scheme_error);
    if (scheme) results.scheme = *scheme;
    else {
        std::cerr << "vireo_bench: " << scheme_error << "\n";
        ++failures;
    }
    std::string native_error;
    results.native_call = bench::bridge_benchmark(paths.bridge_bench, options.scheme_min_time,
                                                  options.scheme_repetitions, native_error);
    if (!results.native_call) {
        std::cerr << "vireo_bench: " << native_error << "\n";
        ++failures;
    }

    // Lives until main returns, so a private X server outlasts every contender.
    Display display;
    if (!display.start()) {
        std::cerr << "vireo_bench: cannot start Xvfb with openbox\n";
        return 1;
    }
    // With --no-pywebview the probe, which may take up to 30 seconds, is not started at all.
    bool with_pywebview = options.pywebview && pywebview_available(paths);
    if (options.pywebview && !with_pywebview)
        std::cerr << "vireo_bench: pywebview (python3-webview with gir1.2-webkit2-4.0) is not installed; skipped\n";

    const std::string origin = "https://" + options.host + ":" + std::to_string(options.port);
    std::unique_ptr<bench::BenchServer> server;
    try {
        server = std::make_unique<bench::BenchServer>(options.port, options.cert, options.key, read_file(paths.page));
    } catch (const std::exception& e) {
        std::cerr << "vireo_bench: " << e.what() << "\n";
        return 1;
    }
    // mkdtemp writes the final name into this array, so it cannot be a string literal. The folder
    // serves all rounds, so later rounds find the profiles earlier ones left.
    char profiles_template[] = "/tmp/vireo-bench-profiles-XXXXXX";
    const std::string profiles = mkdtemp(profiles_template);

    results.rounds = options.rounds;
    results.warmup = options.warmup;
    for (bench::Page page : options.pages) {
        auto list = selected(bench::contenders(page, paths, origin, profiles, with_pywebview, options.counts),
                             options.only);
        // Records the order before any rotation, so it does not depend on which contender happens
        // to run first.
        for (const auto& c : list) results.pages[page].order.push_back(c.name);
    }
    // Warm-up rounds come first: with the defaults, 1 + 7 gives eight rounds, of which round 0 is
    // not recorded.
    const int total = options.warmup + options.rounds;
    for (int round = 0; round < total; ++round) {
        const bool measured = round >= options.warmup;
        for (bench::Page page : options.pages) {
            auto list = selected(bench::contenders(page, paths, origin, profiles, with_pywebview, options.counts),
                                 options.only);
            if (list.empty()) continue;
            // Rotate the order each round so no contender always goes first.
            for (size_t i = 0; i < list.size(); ++i) {
                // With four contenders, round 1 runs them in the order 1, 2, 3, 0, and round 4
                // starts with 0 again.
                const auto& contender = list[(i + static_cast<size_t>(round)) % list.size()];
                bench::Run run = bench::run_contender(*server, contender, page == bench::Page::Remote);
                std::cerr << (measured ? "" : "(warm-up) ") << (page == bench::Page::Remote ? "remote   " : "packaged ")
                          << contender.name << ": " << (run.error.empty() ? bench::brief(run) : "FAILED " + run.error)
                          << "\n";
                // A failed warm-up run counts as well, though only measured runs are stored.
                // Failed measured runs are stored with their error. The move comes last because
                // the lines above still read `run`.
                if (!run.error.empty()) ++failures;
                if (measured) results.pages[page].runs[contender.name].push_back(std::move(run));
            }
        }
    }
    // This is the unique_ptr's reset, not BenchServer::reset(): it destroys the server and joins
    // its thread.
    server.reset();

    results.sizes = {{"morvela", bench::stripped_size(paths.morvela)},
                     {"libvireo-webext.so", bench::stripped_size(paths.webext)},
                     {"floor", bench::stripped_size(paths.floor)}};

    std::error_code ec;
    // The error_code overload does not throw for file system errors, so leftover profiles cannot
    // cost the report that follows.
    std::filesystem::remove_all(profiles, ec);
    bench::print_report(std::cout, results);
    if (!options.json_out.empty()) {
        std::ofstream out(options.json_out);
        out << bench::to_json(results).dump(2) << "\n";
    }
    if (failures > 0) std::cerr << "vireo_bench: " << failures << " measurement(s) failed\n";
    return failures > 0 ? 1 : 0;
}
