/*
 * Takes a raw message through parsing, the key check, the permission gate and dispatch. handle()
 * leaves the sink untouched for a message it drops and otherwise moves it into a Reply, which
 * travels inside the Invoke until a command or a rejection uses it. dispatch() picks the
 * application's handler or a plugin, and run_plugin() runs the latter at once or on the pool. The
 * context, gate, plugins and pool are not owned and must outlive the Bridge.
 */
#include "core/bridge/bridge.hpp"

#include <cstdio>

#include "core/bridge/message.hpp"
#include "core/bridge/origin.hpp"
#include "vireo/diagnostics.hpp"
#include "vireo/names.hpp"

namespace vireo {

bool keys_equal(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Collects the differing bits of all bytes without leaving early; a single differing byte
    // makes diff non-zero.
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

Bridge::Bridge(std::string key, const Context& context, const PermissionGate& gate,
               std::span<const std::unique_ptr<Plugin>> plugins, InvokeHandler handler, WorkerPool& pool)
    : key_(std::move(key)),
      context_(context),
      gate_(gate),
      plugins_(plugins),
      handler_(std::move(handler)),
      pool_(pool) {}

bool Bridge::handle(std::string_view json, std::optional<std::span<const uint8_t>> bytes, const CallSite& site,
                    std::shared_ptr<ReplySink> sink) {
    auto message = parse_message(json, bytes);
    if (!message) {
        // A call that carries this run's key comes from the shell's own
        // script: it is answered, so the page's promise settles.
        if (auto key = message_key(json); key && keys_equal(*key, key_)) {
            Reply(std::move(sink)).reject("Invalid command bridge call: " + message.error());
            return true;
        }
        diag::debug("dropped a malformed bridge message from " + site.document_url + ": " + message.error());
        return false;
    }
    if (!keys_equal(message->key, key_)) {
        // One line, naming neither the expected key nor the one received.
        std::fputs("vireo: dropped a command bridge call that carried a wrong or no key\n", stderr);
        return false;
    }
    // Window, view and origin come from `site`, not from the message. The empty braces are the
    // acl, which dispatch() fills in once the gate has passed the call.
    dispatch(Invoke{std::move(message->cmd),
                    std::move(message->payload),
                    site.window,
                    site.webview,
                    origin_of(site.document_url, site.served_origin),
                    {},
                    Reply(std::move(sink))});
    return true;
}

void Bridge::dispatch(Invoke call) {
    auto pass = gate_.check(call);
    if (!pass) {
        std::move(call.reply).reject(pass.error());
        return;
    }
    call.acl = std::move(pass->entries);
    if (!pass->plugin) {
        // The handler gets the call by reference, and on false its reply is used here, so a
        // handler that declines must not have moved the reply away.
        if (!handler_(call)) std::move(call.reply).reject("Command " + call.command + " not found");
        return;
    }
    const PluginCommand& target = *pass->plugin;
    for (const auto& plugin : plugins_) {
        if (plugin->name() == target.group) {
            run_plugin(*plugin, target.command, std::move(call));
            return;
        }
    }
    std::move(call.reply).reject("Command " + target.command + " not found");
}

void Bridge::run_plugin(Plugin& plugin, const std::string& command, Invoke call) {
    // `command` is captured by copy because dispatch()'s GatePass, which owns the string, may be
    // gone when a worker runs this. `plugin` is captured by reference and must live until the task
    // has run.
    auto run = [this, &plugin, command](Invoke call) {
        const std::optional<Scope> scope = gate_.global_scope(plugin.name());
        const std::vector<Scope> own = gate_.command_scopes(call.acl);
        // env points at the local `scope`, so it is valid only during this handle() call.
        CommandEnv env{context_, scope ? &*scope : nullptr, own};
        if (!plugin.handle(command, call, env)) std::move(call.reply).reject("Command " + command + " not found");
    };
    if (!plugin.is_async(command)) {
        run(std::move(call));
        return;
    }
    // The task owns the call; the reply finds its way back to the main thread.
    auto shared = std::make_shared<Invoke>(std::move(call));
    pool_.post(std::packaged_task<void()>([run, shared] { run(std::move(*shared)); }));
}

}  // namespace vireo
