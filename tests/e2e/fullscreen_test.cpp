// A page element in fullscreen gets the whole screen: the shell's download
// bar gives way while it lasts and comes back after, and a permission
// question ends the page's fullscreen so it is seen. Runs under X11 and, in
// the Wayland tests, under a Wayland compositor: it needs no X tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

bool has_widget(Host& host, const std::string& name) {
    for (const ShellWidget& widget : shell_widgets(host))
        if (widget.name == name) return true;
    return false;
}

std::string widget_names(Host& host) {
    std::string names;
    for (const ShellWidget& widget : shell_widgets(host)) names += widget.name + " ";
    return names.empty() ? "none" : names;
}

constexpr char kViewport[] = "return innerWidth + 'x' + innerHeight + ' of ' + screen.width + 'x' + screen.height + "
                             "(document.fullscreenElement ? ', fullscreen' : '');";
constexpr char kCovers[] = "document.fullscreenElement && innerWidth === screen.width && innerHeight === screen.height";

TEST(Fullscreen, TheBarsGiveWayAndAQuestionEndsIt) {
    TempDir home;
    const fs::path folder = home.path() / "fetched";
    set_download_dir(home.path(), folder.string());
    HttpServer server;
    server.page("/", "<!doctype html><title>film</title><div id='film' style='background: #123'>a film</div>");
    server.page("/report.csv", "id\n1\n", "text/csv", {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    Host host(json::array({{{"label", "main"},
                            {"url", server.url("/")},
                            {"title", "vireo-e2e-fullscreen"},
                            {"width", 900},
                            {"height", 600}}}),
              home.str(), {{"XDG_CONFIG_HOME", (home.path() / "config").string()}});
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();

    // A finished download leaves its bar at the bottom of the window.
    host.eval("const a = document.createElement('a'); a.href = '/report.csv'; document.body.append(a); a.click();"
              "return true;");
    std::string seen;
    ASSERT_TRUE(wait_widget(host, "vireo-download", "report.csv", seen)) << "no download bar; saw " << seen;

    // Scripts the tests run count as a person's gesture, which
    // requestFullscreen needs.
    host.eval("await document.getElementById('film').requestFullscreen(); return true;");
    EXPECT_TRUE(host.wait_for(kCovers, 10s)) << "expected the fullscreen element to cover the screen, saw "
                                             << host.eval(kViewport) << " with " << widget_names(host);
    EXPECT_FALSE(has_widget(host, "vireo-download")) << "the download bar stayed in fullscreen";

    host.eval("await document.exitFullscreen(); return true;");
    EXPECT_TRUE(wait_until([&] { return has_widget(host, "vireo-download"); }, 10s))
        << "the download bar did not come back after fullscreen; shown: " << widget_names(host);

    // A question arriving in fullscreen ends it and is shown, with the bar.
    host.eval("await document.getElementById('film').requestFullscreen(); return true;");
    ASSERT_TRUE(host.wait_for(kCovers, 10s)) << "not fullscreen again: " << host.eval(kViewport);
    host.eval("Notification.requestPermission().then(answer => window.__answer = answer); return true;");
    EXPECT_TRUE(wait_widget(host, "vireo-permission-question", "wants to show notifications", seen))
        << "no permission question; saw " << seen;
    EXPECT_TRUE(host.wait_for("!document.fullscreenElement && innerHeight < screen.height", 10s))
        << "the question did not end fullscreen: " << host.eval(kViewport);
    EXPECT_TRUE(wait_until([&] { return has_widget(host, "vireo-download"); }, 10s))
        << "the download bar did not come back; shown: " << widget_names(host);
}

}  // namespace
}  // namespace e2e
