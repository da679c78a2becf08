// What the runner starts and how: each contender is a command line and its
// environment, for one of the two pages.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

enum class Page { Remote, Packaged };

struct BridgeCounts {
    int warmup = 200;
    int sequential = 2000;
    int inflight = 2000;
    int timeout_ms = 30000;
};

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    bool is_floor = false;
    bool measures_bridge = true;
    BridgeCounts counts;
};

struct Paths {
    std::string floor, morvela, morvela_packaged, webext, scheme_bench, bridge_bench, pywebview_script, frontend, page;
    std::string python = "/usr/bin/python3";
};

// The script both packaged-page contenders inject: it posts the load event's
// time to the runner's server.
std::string load_reporter(const std::string& origin);

// Contenders for `page`, in a fixed order, the floor first. `profiles` is
// the folder that holds each contender's data folders.
std::vector<Contender> contenders(Page page, const Paths& paths, const std::string& origin, const std::string& profiles,
                                  bool with_pywebview, const BridgeCounts& counts);

}  // namespace bench
