/*
 * Assembles the shell from what the application registered. The builder gathers plugins, named
 * commands and set-up hooks; building consumes it, wraps its command table in one invoke handler
 * and constructs the shell. The shell's constructor puts the core groups ahead of the registered
 * plugins, sets each one up, and arranges the page scripts around the bridge script, which carries
 * the key made for this run. Hooks are only stored here, not run.
 */
#include "core/host/shell.hpp"

#include "core/bridge/app_commands.hpp"

#include "core/groups/app_group.hpp"
#include "core/groups/event_group.hpp"
#include "core/groups/image_group.hpp"
#include "core/groups/menu_group.hpp"
#include "core/groups/path_group.hpp"
#include "core/groups/tray_group.hpp"
#include "core/host/os.hpp"
#include "vireo/fatal.hpp"
#include "core/text/z85.hpp"

namespace vireo {
namespace js {
extern const std::string_view bridge;
}

namespace {

std::string make_key() {
    auto bytes = os::random_16();
    return *z85::encode(bytes);  // 16 bytes always encode
}

// The shell's own command groups come first, then the registered ones.
std::vector<std::unique_ptr<Plugin>> with_core_groups(std::vector<std::unique_ptr<Plugin>> registered, EventBus& events,
                                                      const WindowSystemSlot& windows, ResourceTable& resources,
                                                      const MenuSystemSlot& menus) {
    // The constructor walks this list in order, so a registered plugin is set up after the core
    // groups, and its scripts follow theirs within the same half.
    std::vector<std::unique_ptr<Plugin>> plugins;
    plugins.push_back(std::make_unique<AppGroup>(events));
    plugins.push_back(std::make_unique<EventGroup>(events));
    plugins.push_back(std::make_unique<ChannelGroup>(events));
    plugins.push_back(std::make_unique<PathGroup>());
    plugins.push_back(std::make_unique<WindowGroup>(windows));
    plugins.push_back(std::make_unique<WebviewGroup>(windows));
    plugins.push_back(std::make_unique<ImageGroup>(resources));
    plugins.push_back(std::make_unique<ResourcesGroup>(resources));
    plugins.push_back(std::make_unique<MenuGroup>(resources, menus));
    plugins.push_back(std::make_unique<TrayGroup>(resources, menus));
    for (auto& plugin : registered) plugins.push_back(std::move(plugin));
    return plugins;
}

}  // namespace

std::string bridge_script(std::string_view key) {
    std::string script(js::bridge);
    constexpr std::string_view kSlot = "@@VIREO_KEY@@";
    // Only the first placeholder is replaced, and the key goes in unescaped; Z85 text has no
    // quotes or backslashes. Were the placeholder absent, replace would throw std::out_of_range,
    // which build() turns into an error.
    script.replace(script.find(kSlot), kSlot.size(), key);
    return script;
}

// Members initialize in declaration order, so events, windows, menus and resources must stay
// declared before plugins, and the pool before the bridge that receives it.
Shell::Shell(Context ctx, std::vector<std::unique_ptr<Plugin>> extensions, InvokeHandler handler,
             std::vector<std::function<void(App&)>> hooks)
    : context(std::move(ctx)),
      plugins(with_core_groups(std::move(extensions), events, windows, resources, menus)),
      gate(context.permissions()),  // a copy: the context keeps its own table whole
      bridge(make_key(), context, gate, plugins, std::move(handler), pool),
      setup(std::move(hooks)) {
    std::vector<Script> early;
    std::vector<Script> late;
    for (const auto& plugin : plugins) {
        plugin->setup(context);
        for (auto& script : plugin->scripts()) (script.before_bridge ? early : late).push_back(std::move(script));
    }
    // Plugins yielding A (before the bridge), B (after) and C (before) give A, C, bridge, B.
    scripts = std::move(early);
    scripts.push_back(Script{bridge_script(bridge.key()), true, false});
    for (auto& script : late) scripts.push_back(std::move(script));
}

Builder::Builder() : commands_(std::make_unique<AppCommands>()) {}
// Defaulted here, where AppCommands is a complete type, as destroying the owned table requires.
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::command(std::string name, CommandHandler handler) {
    commands_->add(std::move(name), std::move(handler));
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    commands_->set_fallback(std::move(handler));
    return *this;
}

Builder& Builder::setup(std::function<void(App&)> hook) {
    setup_.push_back(std::move(hook));
    return *this;
}

Result<std::unique_ptr<Shell>> Builder::build(Context context) && {
    try {
        // Shared ownership keeps the lambda copyable: every copy of the handler uses this one
        // table.
        std::shared_ptr<const AppCommands> commands = std::move(commands_);
        InvokeHandler handler = [commands](Invoke& call) { return commands->handle(call); };
        return std::make_unique<Shell>(std::move(context), std::move(plugins_), std::move(handler), std::move(setup_));
    } catch (const FatalError&) {
        throw;  // already reported; unwinds to the process entry
    } catch (const std::exception& e) {
        return fail(std::string("the shell could not be built: ") + e.what());
    } catch (...) {
        return fail("the shell could not be built: unknown failure");
    }
}

}  // namespace vireo
