// The `opener` command group: `open_url`, `open_path` and
// `reveal_item_in_dir`, each run on the shell's worker pool, and the
// link-interception script.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "opener/path_scope.hpp"
#include "opener/platform.hpp"
#include "vireo/opener.hpp"
#include "vireo/plugin.hpp"

namespace vireo::opener {

// The page script that turns new-tab link clicks into `open_url` calls.
extern const std::string_view link_interception_js;

using BaseDirsFor = std::function<BaseDirs(std::string_view identifier)>;

// The `with` value the target is opened with: "inAppBrowser" stands for
// the default handler.
std::optional<std::string_view> program_to_start(std::optional<std::string_view> with);

class OpenerPlugin final : public Plugin {
public:
    OpenerPlugin(Options options, std::unique_ptr<Opener> opener, BaseDirsFor base_dirs);

    std::string_view name() const override { return "opener"; }
    std::vector<Script> scripts() const override;
    bool is_async(std::string_view command) const override;
    bool handle(std::string_view command, Invoke& call, const CommandEnv& env) override;

private:
    void open_url(Invoke& call, const CommandEnv& env);
    void open_path(Invoke& call, const CommandEnv& env);
    void reveal_item_in_dir(Invoke& call);

    Options options_;
    std::unique_ptr<Opener> opener_;
    BaseDirsFor base_dirs_;
};

}  // namespace vireo::opener
