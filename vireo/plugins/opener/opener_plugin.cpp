/*
 * Runs the opener commands: handle() picks the method by short name, and that method reads its
 * arguments, checks them and calls the platform opener. For open_url and open_path the scope check
 * comes between reading and opening, so a refused target never reaches the opener. Each path
 * through a method answers the call's reply once, either by an early reject or through answer().
 */
#include "opener/opener_plugin.hpp"

#include <string>

#include "opener/scope.hpp"
#include "vireo/args.hpp"

namespace vireo::opener {
namespace {

constexpr std::string_view kOpenUrl = "open_url";
constexpr std::string_view kOpenPath = "open_path";
constexpr std::string_view kReveal = "reveal_item_in_dir";

// Consumes the reply, so it must be the last use of it. Success carries no data and reaches the
// page as null.
void answer(Invoke& call, const Result<void>& result) {
    if (result) {
        std::move(call.reply).resolve(nullptr);
    } else {
        std::move(call.reply).reject(result.error());
    }
}

}  // namespace

// Maps "inAppBrowser" to no program, which selects the default handler; other values pass through
// unchanged.
std::optional<std::string_view> program_to_start(std::optional<std::string_view> with) {
    if (with && *with == "inAppBrowser") return std::nullopt;
    return with;
}

OpenerPlugin::OpenerPlugin(Options options, std::unique_ptr<Opener> opener, BaseDirsFor base_dirs)
    : options_(options), opener_(std::move(opener)), base_dirs_(std::move(base_dirs)) {}

std::vector<Script> OpenerPlugin::scripts() const {
    if (!options_.intercept_links) return {};
    return {Script{std::string(link_interception_js), true}};
}

bool OpenerPlugin::is_async(std::string_view command) const {
    // Opening and showing block on the system: never on the main thread.
    return command == kOpenUrl || command == kOpenPath || command == kReveal;
}

bool OpenerPlugin::handle(std::string_view command, Invoke& call, const CommandEnv& env) {
    if (command == kOpenUrl) {
        open_url(call, env);
    } else if (command == kOpenPath) {
        open_path(call, env);
    } else if (command == kReveal) {
        reveal_item_in_dir(call);
    } else {
        return false;
    }
    // True means the command was recognised, even if the call was rejected. The reply has been
    // consumed by then.
    return true;
}

void OpenerPlugin::open_url(Invoke& call, const CommandEnv& env) {
    auto url = args::string(call.payload, kOpenUrl, "url");
    if (!url) return std::move(call.reply).reject(url.error());
    auto with = args::optional_string(call.payload, kOpenUrl, "with");
    if (!with) return std::move(call.reply).reject(with.error());

    // The scope is read anew for each call, since it depends on the permission entries that
    // admitted this one.
    auto scope = OpenerScope::read(env.command_scopes, env.global_scope);
    if (!scope) return std::move(call.reply).reject(scope.error());
    // The scope sees `with` as the page sent it, "inAppBrowser" included; program_to_start
    // translates it only after the check.
    if (!scope->admits_url(*url, *with)) return std::move(call.reply).reject(refusal("url", *url, *with));
    answer(call, opener_->open(*url, program_to_start(*with)));
}

void OpenerPlugin::open_path(Invoke& call, const CommandEnv& env) {
    auto path = args::string(call.payload, kOpenPath, "path");
    if (!path) return std::move(call.reply).reject(path.error());
    auto with = args::optional_string(call.payload, kOpenPath, "with");
    if (!with) return std::move(call.reply).reject(with.error());

    auto scope = OpenerScope::read(env.command_scopes, env.global_scope);
    if (!scope) return std::move(call.reply).reject(scope.error());
    // Two layers of failure: a check that could not be carried out rejects with its own error, and
    // a completed check that says no rejects with the refusal text.
    auto admitted = scope->admits_path(*path, *with, base_dirs_(env.context.config().identifier));
    if (!admitted) return std::move(call.reply).reject(admitted.error());
    if (!*admitted) return std::move(call.reply).reject(refusal("path", *path, *with));
    answer(call, opener_->open(*path, program_to_start(*with)));
}

void OpenerPlugin::reveal_item_in_dir(Invoke& call) {
    auto paths = args::string_list(call.payload, kReveal, "paths");
    if (!paths) return std::move(call.reply).reject(paths.error());
    // reveal() takes a span of std::string, so the list is copied into a vector that outlives the
    // call.
    const std::vector<std::string> owned(paths->begin(), paths->end());
    answer(call, opener_->reveal(owned));
}

}  // namespace vireo::opener
