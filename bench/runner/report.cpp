/*
 * Reduces the repeated runs to medians and ranges and prints them as tables, or writes the single
 * runs out as JSON. In print_report a contender's runs pass through summary_of with a metric, and
 * the summary then goes to cell for the text and to ratio for the comparison with the floor. Along
 * the way the sections add entries to a list of budgets, which is printed last. A value that was
 * not measured travels as an empty optional and comes out as "n/a", "-" or "not measured" instead
 * of a misleading zero.
 */
#include "report.hpp"

#include <cstdio>
#include <functional>

#include "stats.hpp"

namespace bench {
namespace {

// Also the key of the page in the JSON output, so a new wording here changes that format too.
const char* page_name(Page page) { return page == Page::Remote ? "remote" : "packaged"; }

// `format` must take exactly one double. snprintf cuts the result at 63 characters.
std::string fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Median [min-max] of `metric` over the successful runs that have it.
std::optional<Summary> summary_of(const std::vector<Run>& runs,
                                  const std::function<std::optional<double>(const Run&)>& metric) {
    // A run with an error is left out whole, even if its start-up was measured before the bridge
    // failed. A metric without a value drops the run for that metric only.
    std::vector<double> values;
    for (const Run& r : runs)
        if (r.error.empty())
            if (auto v = metric(r)) values.push_back(*v);
    if (values.empty()) return std::nullopt;
    return summarize(values);
}

// One format serves all three numbers: "%.0f" with median 412, minimum 398 and maximum 455 gives
// "412 [398-455]".
std::string cell(const std::optional<Summary>& s, const char* format) {
    if (!s) return "n/a";
    return fmt(format, s->median) + " [" + fmt(format, s->min) + "-" + fmt(format, s->max) + "]";
}

// Text longer than the column is kept uncut, so a long name shifts the row but loses nothing.
std::string pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Compares prefixes because Linux cuts a process's comm to 15 characters, and "WebKitWebProcess"
// has 16. Every other process counts as UI, helpers included.
std::string part_of(const std::string& process) {
    if (process.starts_with("WebKitWeb")) return "web";
    if (process.starts_with("WebKitNetwork")) return "network";
    return "UI";
}

using Metric = std::function<std::optional<double>(const Run&)>;

const Metric kStartup = [](const Run& r) -> std::optional<double> { return r.startup_ms; };
const Metric kPss = [](const Run& r) -> std::optional<double> { return r.pss_mb; };
// The lambda holds its own copy of `part`, as it outlives the argument. A run without such a
// process yields 0, not nothing, and so still counts in the median.
Metric pss_part(const std::string& part) {
    return [part](const Run& r) -> std::optional<double> {
        double sum = 0;
        for (const auto& [name, mb] : r.pss_parts)
            if (part_of(name) == part) sum += mb;
        return sum;
    };
}
const Metric kP50 = [](const Run& r) -> std::optional<double> {
    if (!r.bridge) return std::nullopt;
    return r.bridge->p50_ms;
};
const Metric kP99 = [](const Run& r) -> std::optional<double> {
    if (!r.bridge) return std::nullopt;
    return r.bridge->p99_ms;
};
// Empty in two cases: the run has no bridge result, or it has one but its calls did not all
// settle.
const Metric kInflight = [](const Run& r) -> std::optional<double> {
    if (!r.bridge) return std::nullopt;
    return r.bridge->inflight_ms;
};

// Medians of 440 and 400 give 1.10. A floor median of zero gives nothing, which avoids a division
// by zero.
std::optional<double> ratio(const std::optional<Summary>& a, const std::optional<Summary>& floor) {
    if (!a || !floor || floor->median <= 0) return std::nullopt;
    return a->median / floor->median;
}

std::string ratio_text(std::optional<double> r) { return r ? fmt("%.2fx", *r) : "n/a"; }

// Returns a reference, so a contender without runs needs an empty vector that outlives the call;
// hence the static one. Unlike operator[], find also works on the const map.
const std::vector<Run>& runs_of(const PageResults& p, const std::string& name) {
    static const std::vector<Run> none;
    auto it = p.runs.find(name);
    return it == p.runs.end() ? none : it->second;
}

// One line of the closing list, with its texts already formatted. An empty `ok` means that there
// was nothing to compare.
struct Budget {
    std::string what, value, limit;
    std::optional<bool> ok;
};

}  // namespace

// Does not mention run.error, so a failed run looks here like one with small or zero numbers. An
// unsettled bridge shows how far it came, for example "180/200 settled".
std::string brief(const Run& run) {
    std::string s = fmt("start-up %.0f ms", run.startup_ms) + fmt(", PSS %.1f MB", run.pss_mb);
    if (run.bridge) {
        s += fmt(", p50 %.3f ms", run.bridge->p50_ms) + fmt(", p99 %.3f ms", run.bridge->p99_ms);
        if (run.bridge->inflight_ms) s += fmt(", in flight %.1f ms", *run.bridge->inflight_ms);
        else
            s += ", in flight: " + std::to_string(run.bridge->inflight_resolved) + "/" +
                 std::to_string(run.bridge->inflight_count) + " settled";
        if (run.bridge->wrong != 0) s += ", " + std::to_string(run.bridge->wrong) + " wrong answers";
    }
    return s;
}

void print_report(std::ostream& out, const Results& results) {
    out << "\nmorvela benchmark: " << results.rounds << " round(s) after " << results.warmup
        << " warm-up round(s), contenders alternated.\n"
        << "Cells are median [min-max] over the rounds; ratios compare medians with the floor's.\n";
    // Filled while the tables are printed and written out at the end, so the budgets appear in the
    // order of the sections.
    std::vector<Budget> budgets;

    out << "\n(a) Start-up, exec -> load event (ms)\n";
    for (const auto& [page, p] : results.pages) {
        // The floor is also one of the rows in p.order, where its own ratio comes out as 1.00x.
        const auto floor = summary_of(runs_of(p, "floor"), kStartup);
        for (const std::string& name : p.order) {
            auto s = summary_of(runs_of(p, name), kStartup);
            out << "  " << pad(page_name(page), 10) << pad(name, 18) << pad(cell(s, "%.0f"), 22)
                << ratio_text(ratio(s, floor)) << "\n";
            if (name == "morvela") {
                auto r = ratio(s, floor);
                // The verdict uses the unrounded ratio: 1.104 is printed as "1.10x" and still
                // misses a limit of 1.10x.
                budgets.push_back({std::string("start-up, ") + page_name(page) + " page", ratio_text(r),
                                   fmt("<= %.2fx", kStartupBudget),
                                   r ? std::optional<bool>(*r <= kStartupBudget) : std::nullopt});
            }
        }
    }

    out << "\n(b) PSS of the process tree 1 s after load (MB; medians of UI / network / web processes)\n";
    for (const auto& [page, p] : results.pages) {
        const auto floor = summary_of(runs_of(p, "floor"), kPss);
        for (const std::string& name : p.order) {
            const auto& runs = runs_of(p, name);
            auto s = summary_of(runs, kPss);
            std::string parts;
            for (const char* part : {"UI", "network", "web"}) {
                // Each part has its own median over the runs, so the three need not add up to the
                // median of the total. The "-" appears only when no run succeeded.
                auto ps = summary_of(runs, pss_part(part));
                parts += (parts.empty() ? "" : " / ") + (ps ? fmt("%.0f", ps->median) : std::string("-"));
            }
            // Memory is compared by difference, not by ratio: 182.5 MB against a floor of 178.0 MB
            // prints "+4.5 MB", which is within the 5 MB budget.
            std::string delta = s && floor ? fmt("%+.1f MB", s->median - floor->median) : "n/a";
            out << "  " << pad(page_name(page), 10) << pad(name, 18) << pad(cell(s, "%.1f"), 26) << pad(delta, 12)
                << "(" << parts << ")\n";
            if (name == "morvela" && s && floor) {
                double d = s->median - floor->median;
                budgets.push_back({std::string("PSS, ") + page_name(page) + " page", fmt("floor %+.1f MB", d),
                                   fmt("<= floor +%.0f MB", kMemoryBudgetMb), d <= kMemoryBudgetMb});
            }
        }
    }

    out << "\n(c) Greet round trip (ms): sequential p50, p99 per run; all of N calls in flight\n";
    // Only the remote page's runs feed this table and its budgets; without that page both budget
    // lines are absent, not "not measured".
    if (auto it = results.pages.find(Page::Remote); it != results.pages.end()) {
        const PageResults& p = it->second;
        const auto& floor_runs = runs_of(p, "floor");
        const auto f50 = summary_of(floor_runs, kP50), f99 = summary_of(floor_runs, kP99),
                   fin = summary_of(floor_runs, kInflight);
        for (const std::string& name : p.order) {
            const auto& runs = runs_of(p, name);
            // The transport and the number of calls come from the last run with a bridge result,
            // while `resolved` keeps the highest count of any run.
            std::string transport;
            int count = 0, resolved = 0;
            for (const Run& r : runs)
                if (r.bridge) {
                    transport = r.bridge->transport;
                    count = r.bridge->inflight_count;
                    resolved = std::max(resolved, r.bridge->inflight_resolved);
                }
            // The in-flight summary covers just the runs in which all calls settled. With two such
            // runs out of five it is the median of those two; the "did not settle" text needs all
            // five to fail.
            auto s50 = summary_of(runs, kP50), s99 = summary_of(runs, kP99), sin = summary_of(runs, kInflight);
            std::string inflight = sin ? cell(sin, "%.1f") + " " + ratio_text(ratio(sin, fin))
                                       : "did not settle (" + std::to_string(resolved) + "/" + std::to_string(count) +
                                             ")";
            out << "  " << pad(name, 18) << pad(transport, 24) << "p50 " << pad(cell(s50, "%.3f"), 24)
                << pad(ratio_text(ratio(s50, f50)), 7) << " p99 " << pad(cell(s99, "%.3f"), 24)
                << pad(ratio_text(ratio(s99, f99)), 7) << " " << count << " in flight " << inflight << "\n";
            // p50 and the calls in flight are held to the same limit; p99 is shown but has no
            // budget.
            if (name == "morvela") {
                auto r50 = ratio(s50, f50), rin = ratio(sin, fin);
                budgets.push_back({"bridge, sequential p50", ratio_text(r50), fmt("<= %.1fx", kBridgeBudget),
                                   r50 ? std::optional<bool>(*r50 <= kBridgeBudget) : std::nullopt});
                budgets.push_back({"bridge, calls in flight", ratio_text(rin), fmt("<= %.1fx", kBridgeBudget),
                                   rin ? std::optional<bool>(*rin <= kBridgeBudget) : std::nullopt});
            }
        }
        out << "  (the floor's p99 and the pywebview rows are for reference; pywebview answers by polling every 100 ms)\n";
    }
    // Held in nanoseconds, so dividing by 1e3 gives the microseconds printed here.
    if (results.native_call)
        out << "  morvela's UI-thread work per call, without the engine: reading the message "
            << fmt("%.2f", results.native_call->parse_ns / 1e3) << " us, the whole call "
            << fmt("%.2f", results.native_call->handle_ns / 1e3) << " us\n";

    out << "\n(d) Scheme handler throughput per packaged file (MB/s, best of repetitions)\n";
    std::optional<double> worst;
    for (const SchemeFile& f : results.scheme) {
        // 450 MB/s through the handler against 500 MB/s raw gives 0.90. Without a raw rate the
        // ratio is 0, which then becomes the worst file and misses the budget.
        double r = f.raw_bps > 0 ? f.handler_bps / f.raw_bps : 0;
        worst = worst ? std::min(*worst, r) : r;
        out << "  " << pad(f.key, 28) << "handler " << pad(fmt("%.1f", f.handler_bps / 1e6), 9) << "table get "
            << pad(fmt("%.1f", f.table_bps / 1e6), 9) << "raw decode " << pad(fmt("%.1f", f.raw_bps / 1e6), 9)
            << "handler/raw " << fmt("%.2f", r) << "\n";
    }
    // Here higher is better, so the limit is a lower bound, and the slowest file alone decides.
    budgets.push_back({"scheme handler, worst file", worst ? fmt("%.2fx raw", *worst) : "n/a",
                       fmt(">= %.1fx raw", kSchemeBudget),
                       worst ? std::optional<bool>(*worst >= kSchemeBudget) : std::nullopt});

    out << "\n(e) Stripped sizes\n";
    for (const auto& [name, size] : results.sizes) {
        out << "  " << pad(name, 22)
            << (size ? fmt("%.0f", static_cast<double>(*size)) + " bytes (" +
                           fmt("%.2f MB", static_cast<double>(*size) / 1e6) + ")"
                     : std::string("n/a"))
            << "\n";
        // The limit is in decimal megabytes: 1480000 bytes are 1.48 MB and meet 1.5 MB.
        if (name == "morvela")
            budgets.push_back(
                {"morvela stripped", size ? fmt("%.2f MB", static_cast<double>(*size) / 1e6) : "n/a",
                 fmt("<= %.1f MB", kBinaryBudgetMb),
                 size ? std::optional<bool>(static_cast<double>(*size) / 1e6 <= kBinaryBudgetMb) : std::nullopt});
    }

    out << "\nBudgets\n";
    for (const Budget& b : budgets)
        out << "  " << pad(b.what, 30) << pad(b.value, 18) << pad(b.limit, 18)
            << (b.ok ? (*b.ok ? "met" : "MISSED") : "not measured") << "\n";
}

// Keeps each single run where the tables show medians, so other statistics can be computed later
// from the same data.
nlohmann::json to_json(const Results& results) {
    nlohmann::json doc{{"rounds", results.rounds}, {"warmup", results.warmup}};
    for (const auto& [page, p] : results.pages) {
        nlohmann::json& page_doc = doc["pages"][page_name(page)];
        for (const std::string& name : p.order) {
            nlohmann::json runs = nlohmann::json::array();
            for (const Run& r : runs_of(p, name)) {
                nlohmann::json run{{"startup_ms", r.startup_ms}, {"pss_mb", r.pss_mb}, {"pss_parts", r.pss_parts}};
                // Failed runs are written too, marked by this key. Their numbers may be zeros that
                // were never measured, so a reader must look for "error" first.
                if (!r.error.empty()) run["error"] = r.error;
                // The "bridge" key is absent when nothing was measured, whereas a null
                // "inflight_ms" inside it means that the calls did not all settle.
                if (r.bridge)
                    run["bridge"] = {{"transport", r.bridge->transport},
                                     {"p50_ms", r.bridge->p50_ms},
                                     {"p99_ms", r.bridge->p99_ms},
                                     {"inflight_ms", r.bridge->inflight_ms ? nlohmann::json(*r.bridge->inflight_ms)
                                                                           : nlohmann::json()},
                                     {"inflight_resolved", r.bridge->inflight_resolved},
                                     {"inflight_count", r.bridge->inflight_count}};
                runs.push_back(std::move(run));
            }
            page_doc[name] = std::move(runs);
        }
    }
    // "scheme", "native_call" and "sizes" come into being with their first entry, so a part that
    // was not run has no key at all.
    for (const SchemeFile& f : results.scheme)
        doc["scheme"][f.key] = {{"handler_bps", f.handler_bps}, {"table_get_bps", f.table_bps}, {"raw_bps", f.raw_bps}};
    if (results.native_call)
        doc["native_call"] = {{"parse_ns", results.native_call->parse_ns},
                              {"handle_ns", results.native_call->handle_ns}};
    // A size that could not be determined becomes null, which keeps the name in the output.
    for (const auto& [name, size] : results.sizes) doc["sizes"][name] = size ? nlohmann::json(*size) : nlohmann::json();
    return doc;
}

}  // namespace bench
