// The `window` and `webview` command groups.
#include "core/groups/window_group.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "vireo/args.hpp"

namespace vireo {
namespace {

Json position(int64_t x, int64_t y) { return Json{{"x", x}, {"y", y}}; }
Json size(int64_t width, int64_t height) { return Json{{"width", width}, {"height", height}}; }

Json monitor_json(const MonitorFacts& m) {
    return Json{
        {"name", m.name},
        {"position", position(m.bounds.x, m.bounds.y)},
        {"size", size(m.bounds.width, m.bounds.height)},
        {"workArea",
         {{"position", position(m.work_area.x, m.work_area.y)}, {"size", size(m.work_area.width, m.work_area.height)}}},
        {"scaleFactor", m.scale}};
}

Json monitor_or_null(const std::optional<MonitorFacts>& m) { return m ? monitor_json(*m) : Json(nullptr); }

// Queries answered from one window's facts.
using FactQuery = std::function<Json(const WindowFacts&, const WindowSystem&)>;

const std::map<std::string_view, FactQuery>& fact_queries() {
    static const std::map<std::string_view, FactQuery> queries = {
        {"title", [](const WindowFacts& f, const WindowSystem&) { return Json(f.title); }},
        {"inner_position", [](const WindowFacts& f, const WindowSystem&) { return position(f.inner.x, f.inner.y); }},
        {"inner_size", [](const WindowFacts& f, const WindowSystem&) { return size(f.inner.width, f.inner.height); }},
        {"outer_position", [](const WindowFacts& f, const WindowSystem&) { return position(f.outer.x, f.outer.y); }},
        {"outer_size", [](const WindowFacts& f, const WindowSystem&) { return size(f.outer.width, f.outer.height); }},
        {"scale_factor", [](const WindowFacts& f, const WindowSystem&) { return Json(f.scale); }},
        {"theme", [](const WindowFacts& f, const WindowSystem&) { return Json(f.dark ? "dark" : "light"); }},
        {"is_maximized", [](const WindowFacts& f, const WindowSystem&) { return Json(f.maximized); }},
        {"is_minimized", [](const WindowFacts& f, const WindowSystem&) { return Json(f.minimized); }},
        {"is_fullscreen", [](const WindowFacts& f, const WindowSystem&) { return Json(f.fullscreen); }},
        {"is_focused", [](const WindowFacts& f, const WindowSystem&) { return Json(f.focused); }},
        {"is_visible", [](const WindowFacts& f, const WindowSystem&) { return Json(f.visible); }},
        {"is_decorated", [](const WindowFacts& f, const WindowSystem&) { return Json(f.decorated); }},
        {"is_resizable", [](const WindowFacts& f, const WindowSystem&) { return Json(f.resizable); }},
        {"is_maximizable", [](const WindowFacts& f, const WindowSystem&) { return Json(f.maximizable); }},
        {"is_minimizable", [](const WindowFacts& f, const WindowSystem&) { return Json(f.minimizable); }},
        {"is_closable", [](const WindowFacts& f, const WindowSystem&) { return Json(f.closable); }},
        {"is_always_on_top", [](const WindowFacts& f, const WindowSystem&) { return Json(f.always_on_top); }},
        {"is_enabled", [](const WindowFacts& f, const WindowSystem&) { return Json(f.enabled); }},
        {"current_monitor",
         [](const WindowFacts& f, const WindowSystem& system) {
             return monitor_or_null(
                 monitor_at(system.monitors(), f.outer.x + f.outer.width / 2, f.outer.y + f.outer.height / 2));
         }},
    };
    return queries;
}

// The window a call is about: `label`, or the calling window.
Result<std::string> target_label(const Invoke& call, std::string_view command) {
    auto label = args::optional_string(call.payload, command, "label");
    if (!label) return Error{label.error()};
    return std::string(label->value_or(call.window));
}

std::string no_window(std::string_view label) { return "no window labelled `" + std::string(label) + "`"; }
constexpr std::string_view kUnavailable = "window queries are not available on this platform";

void answer(Invoke& call, const Result<Json>& result) {
    if (result) std::move(call.reply).resolve(*result);
    else std::move(call.reply).reject(result.error());
}

Result<Json> window_command(std::string_view command, const Invoke& call, WindowSystem& system) {
    if (command == "get_all_windows") return Json(system.window_labels());
    if (command == "available_monitors") {
        Json all = Json::array();
        for (const MonitorFacts& m : system.monitors()) all.push_back(monitor_json(m));
        return all;
    }
    if (command == "primary_monitor") {
        const auto all = system.monitors();
        return all.empty() ? Json(nullptr) : monitor_json(all.front());
    }
    if (command == "monitor_from_point") {
        auto x = args::number(call.payload, command, "x");
        if (!x) return Error{x.error()};
        auto y = args::number(call.payload, command, "y");
        if (!y) return Error{y.error()};
        return monitor_or_null(monitor_at(system.monitors(), static_cast<int64_t>(*x), static_cast<int64_t>(*y)));
    }
    if (command == "cursor_position") {
        const auto at = system.cursor_position();
        if (!at) return fail("the cursor position is not known");
        return position(at->first, at->second);
    }
    auto label = target_label(call, command);
    if (!label) return Error{label.error()};
    if (command == "internal_toggle_maximize") {
        if (auto toggled = system.toggle_maximize(*label); !toggled) return Error{toggled.error()};
        return Json(nullptr);
    }
    const auto query = fact_queries().find(command);
    const auto facts = system.window_facts(*label);
    if (!facts) return fail(no_window(*label));
    return query->second(*facts, system);
}

}  // namespace

std::optional<MonitorFacts> monitor_at(const std::vector<MonitorFacts>& monitors, int64_t x, int64_t y) {
    for (const MonitorFacts& m : monitors) {
        if (x >= m.bounds.x && x < m.bounds.x + m.bounds.width && y >= m.bounds.y && y < m.bounds.y + m.bounds.height)
            return m;
    }
    return std::nullopt;
}

bool WindowGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    static constexpr std::string_view kOwn[] = {"get_all_windows",    "available_monitors", "primary_monitor",
                                                "monitor_from_point", "cursor_position",    "internal_toggle_maximize"};
    if (!fact_queries().contains(command) && std::find(std::begin(kOwn), std::end(kOwn), command) == std::end(kOwn))
        return false;
    if (slot_.system == nullptr) return std::move(call.reply).reject(kUnavailable), true;
    answer(call, window_command(command, call, *slot_.system));
    return true;
}

bool WebviewGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    if (command != "get_all_webviews" && command != "webview_position" && command != "webview_size" &&
        command != "internal_toggle_devtools")
        return false;
    if (slot_.system == nullptr) return std::move(call.reply).reject(kUnavailable), true;
    WindowSystem& system = *slot_.system;
    if (command == "get_all_webviews") {
        // One view per window, labelled like it.
        Json all = Json::array();
        for (const std::string& label : system.window_labels())
            all.push_back(Json{{"label", label}, {"windowLabel", label}});
        return std::move(call.reply).resolve(all), true;
    }
    auto label = args::optional_string(call.payload, command, "label");
    if (!label) return std::move(call.reply).reject(label.error()), true;
    const std::string target(label->value_or(call.webview));
    if (command == "internal_toggle_devtools") {
        auto toggled = system.toggle_devtools(target);
        if (!toggled) return std::move(call.reply).reject(toggled.error()), true;
        return std::move(call.reply).resolve(nullptr), true;
    }
    const auto bounds = system.webview_bounds(target);
    if (!bounds) return std::move(call.reply).reject("no webview labelled `" + target + "`"), true;
    std::move(call.reply)
        .resolve(command == "webview_position" ? position(bounds->x, bounds->y) : size(bounds->width, bounds->height));
    return true;
}

}  // namespace vireo
