/*
 * Drives the shell under test as a child process: each request goes out as one line of JSON, and
 * its answer is found among the lines that come back by its id. Constructing a Host waits for the
 * ready line, so that requests are sent to a shell that is up. Script evaluation and the page
 * waits all go through request(), which bounds each exchange with a deadline. When a Host ends,
 * the stderr collected from the process is searched for toolkit messages, and those fail the test.
 * The window helpers work apart from that channel, by running xdotool.
 */
#include "host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>

namespace e2e {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vireo-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so afterwards `pattern` is the name of
    // the folder it made.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal in `ec` instead of throwing; an exception
    // leaving a destructor would end the whole test binary.
    std::filesystem::remove_all(path_, ec);
}

Host::Host(const json& windows, const std::string& data_home, std::map<std::string, std::string> env)
    : process_(
          [&] {
              return std::vector<std::string>{VIREO_TEST_HOST, windows.dump()};
          }(),
          [&] {
              // emplace() leaves an existing key alone, so a value the caller put in `env` wins
              // over these defaults, even over `data_home`.
              env.emplace("XDG_DATA_HOME", data_home);
              env.emplace("XDG_CACHE_HOME", data_home + "/cache");
              // No accessibility bus runs under the test display.
              env.emplace("NO_AT_BRIDGE", "1");
              return env;
          }()) {
    auto line = process_.read_line(30s);
    // Only the first line counts. The failure is recorded, not thrown, so the Host still exists
    // and the test body goes on.
    if (!line || line->find("\"ready\"") == std::string::npos) {
        ADD_FAILURE() << "test_host did not report ready within 30 s; saw " << (line ? *line : "nothing")
                      << "; stderr: " << process_.stderr_text();
    }
}

// Members are destroyed after this body, so process_ and its stderr text are still there to be
// read.
Host::~Host() { expect_clean_stderr(process_); }

std::string toolkit_warnings(const Process& shell) {
    // GLib writes "(prgname:pid): <domain>-WARNING **: ..." and, without a
    // domain, "** (prgname:pid): CRITICAL **: ...". Taken: every critical,
    // and the warnings of GLib, GIO, GObject, GDK and GTK, which are misuse
    // of those libraries. Plug-ins GTK loads on its own (the print dialog's
    // CUPS backend missing a system bus or Avahi) warn without a domain.
    const std::string own = ":" + std::to_string(shell.pid()) + "): ";
    const std::string text = shell.stderr_text();
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        // Advanced before the `continue`s below, so a skipped line still moves the loop on. After
        // a last line without a newline it lies past the size, which ends the loop.
        start = end + 1;
        const size_t at = line.find(own);
        if (at == std::string_view::npos) continue;
        // With pid 4242, `own` is ":4242): " and "(shell:4242): Gtk-WARNING **: x" leaves
        // "Gtk-WARNING **: x". The leading colon keeps pid 14242 from matching.
        const std::string_view rest = line.substr(at + own.size());
        const bool critical = rest.find("CRITICAL **") != std::string_view::npos;
        bool library_warning = false;
        // "GLib" has no dash so that it also covers "GLib-GIO" and "GLib-GObject".
        for (std::string_view domain : {"GLib", "Gtk-", "Gdk-"})
            library_warning |= rest.substr(0, domain.size()) == domain &&
                               rest.find("-WARNING **") != std::string_view::npos;
        // A locale the machine has not generated (a test's LANG=de_DE.UTF-8)
        // is the environment's, not the shell's.
        if (rest.find("Locale not supported by C library") != std::string_view::npos) continue;
        if (critical || library_warning) found.append(line).append("\n");
    }
    return found;
}

void expect_clean_stderr(const Process& shell) {
    const std::string warnings = toolkit_warnings(shell);
    EXPECT_TRUE(warnings.empty()) << "expected no GLib or GTK warning from the shell (pid " << shell.pid()
                                  << ") on stderr, saw:\n"
                                  << warnings;
}

EvalResult Host::try_eval(const std::string& script, const std::string& window, std::chrono::milliseconds timeout) {
    return request(json{{"op", "eval"}, {"window", window}, {"script", script}}, timeout);
}

EvalResult Host::request(json fields, std::chrono::milliseconds timeout) {
    int id = next_id_++;
    fields["id"] = id;
    process_.write_line(fields.dump());
    // One deadline covers the whole exchange, so lines that are skipped do not extend the wait.
    auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        auto line = process_.read_line(std::max(left, 0ms));
        if (!line) return EvalResult{false, {}, "no answer within " + std::to_string(timeout.count()) + " ms"};
        json answer = json::parse(*line, nullptr, false);
        // Skips output that is not a JSON object, and late answers: if request 3 timed out,
        // request 4 may read answer 3 first and must not take it for its own. Ids start at 1, so
        // the default -1 matches none.
        if (!answer.is_object() || answer.value("id", -1) != id) continue;
        // An answer that is ok but has no "value" gives a JSON null.
        if (answer.value("ok", false)) return EvalResult{true, answer["value"], {}};
        return EvalResult{false, {}, answer.value("error", "")};
    }
}

json Host::eval(const std::string& script, const std::string& window, std::chrono::milliseconds timeout) {
    EvalResult r = try_eval(script, window, timeout);
    EXPECT_TRUE(r.ok) << "script failed: " << r.error << "\nscript: " << script;
    return r.value;
}

bool Host::wait_for(const std::string& condition, std::chrono::milliseconds timeout, const std::string& window) {
    return wait_until(
        [&] {
            // The `!!` turns any truthy result into true, which the comparison below needs. A
            // script that fails counts as "not yet", so polling goes on, for instance across a
            // navigation.
            EvalResult r = try_eval("return !!(" + condition + ");", window, 5s);
            return r.ok && r.value == true;
        },
        timeout, 50ms);
}

bool Host::wait_loaded(const std::string& url, std::chrono::milliseconds timeout, const std::string& window) {
    return wait_for("location.href === " + json(url).dump() + " && document.readyState === 'complete'", timeout,
                    window);
}

std::optional<std::string> find_window(const std::string& title, std::chrono::milliseconds timeout) {
    std::optional<std::string> id;
    wait_until(
        [&] {
            // xdotool reads the name as a regular expression; the anchors keep "Main" from
            // matching "Main 2".
            auto out = run_capture({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, 3s);
            if (out && !out->empty()) id = out->substr(0, out->find('\n'));
            return id.has_value();
        },
        timeout, 100ms);
    return id;
}

size_t visible_windows(pid_t pid) {
    // xdotool search exits 1 when nothing matches.
    auto out = run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, 3s);
    if (!out || out->empty()) return 0;
    // Ids are separated by newlines, so two newlines mean three windows; this counts on the text
    // having no newline at its end.
    return static_cast<size_t>(std::count(out->begin(), out->end(), '\n')) + 1;
}

std::filesystem::path artefact_dir() {
    std::filesystem::path dir = VIREO_ARTEFACT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

bool screenshot(const std::string& path) { return run_capture({"import", "-window", "root", path}, 20s).has_value(); }

}  // namespace e2e
