/*
 * Turns a page choice into the list of programs to start, with arguments, environment and bridge
 * call counts. For the remote page the programs load the runner's server and measure the bridge;
 * for the packaged page they only report their load event, through an injected script.
 */
#include "contenders.hpp"

namespace bench {
namespace {

// Keeps a contender's data away from the user's own and from the others': "morvela" under /tmp/p
// caches in /tmp/p/morvela/cache. Contenders given the same name share the folders.
std::map<std::string, std::string> profile_env(const std::string& profiles, const std::string& name) {
    const std::string base = profiles + "/" + name;
    return {
        {"XDG_DATA_HOME", base + "/data"}, {"XDG_CACHE_HOME", base + "/cache"}, {"XDG_CONFIG_HOME", base + "/config"}};
}

}  // namespace

// `t` is absolute time in milliseconds since the epoch, not time since navigation, so it can be
// compared with a clock outside the page.
std::string load_reporter(const std::string& origin) {
    return "addEventListener('load', function () { fetch('" + origin +
           "/event', {method: 'POST', mode: 'no-cors', keepalive: true, body: JSON.stringify({type: 'loaded', "
           "t: performance.timeOrigin + performance.now()})}); });";
}

std::vector<Contender> contenders(Page page, const Paths& paths, const std::string& origin, const std::string& profiles,
                                  bool with_pywebview, const BridgeCounts& counts) {
    std::vector<Contender> out;
    const std::string url = origin + "/";
    if (page == Page::Remote) {
        // Only this variant is marked as the floor; the handler variant below is an ordinary
        // contender.
        out.push_back(
            {"floor", {paths.floor, "--channel=ext", url}, profile_env(profiles, "floor"), true, true, counts});
        out.push_back({"floor (handler)",
                       {paths.floor, "--channel=handler", url},
                       profile_env(profiles, "floor"),
                       false,
                       true,
                       counts});
        out.push_back({"morvela", {paths.morvela}, profile_env(profiles, "morvela"), false, true, counts});
        // The cap only lowers the sequential count: the default 2000 becomes 30, while the 20 of
        // --quick stays 20.
        if (with_pywebview) {
            // Its bridge polls for each answer every 100 ms and sends calls
            // through the document title, so fewer calls, a shorter wait.
            BridgeCounts slow{2, std::min(counts.sequential, 30), counts.inflight, 10000};
            out.push_back({"pywebview",
                           {paths.python, paths.pywebview_script, url},
                           profile_env(profiles, "pywebview"),
                           false,
                           true,
                           slow});
        }
    } else {
        const std::string reporter = load_reporter(origin);
        out.push_back(
            {"floor",
             {paths.floor, "--scheme-dir=" + paths.frontend, "--user-script=" + reporter, "vireo://localhost/"},
             profile_env(profiles, "floor"),
             true,
             false,
             counts});
        auto env = profile_env(profiles, "morvela");
        // The floor takes the same script as an argument; this program reads it from its
        // environment.
        env["VIREO_BENCH_SCRIPT"] = reporter;
        out.push_back({"morvela", {paths.morvela_packaged}, env, false, false, counts});
    }
    return out;
}

}  // namespace bench
