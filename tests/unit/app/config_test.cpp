// The configuration record and package information compiled into morvela.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "generated.hpp"
#include "buildtime/window_reader.hpp"

namespace {

using vireo::WindowUrl;

// Besides the names and the version, this pins what has to stay unset: the binary name, the schema
// reference and the extensions.
TEST(CompiledConfig, Identity) {
    const auto config = morvela::generated::config();
    EXPECT_EQ(config.product_name, "morvela");
    EXPECT_EQ(config.version, "1.0.0");
    EXPECT_EQ(config.identifier, "com.morvela.app");
    EXPECT_FALSE(config.main_binary_name);
    EXPECT_FALSE(config.schema_ref);
    EXPECT_TRUE(config.extensions.empty());
}

TEST(CompiledConfig, MainWindow) {
    const auto config = morvela::generated::config();
    // Must stop the test on failure, since front() on an empty vector is undefined.
    ASSERT_EQ(config.app.windows.size(), 1u);
    const auto& main = config.app.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.title, "morvela");
    EXPECT_EQ(main.width, 1200);
    EXPECT_EQ(main.height, 800);
    EXPECT_TRUE(main.maximized);
    EXPECT_FALSE(main.center);
    EXPECT_FALSE(main.x || main.y);

    // The window shows an outside address and not a packed page, so the kind is External and the
    // parsed address must be present before its parts are read.
    EXPECT_EQ(main.url.kind, WindowUrl::Kind::External);
    EXPECT_EQ(main.url.text, MORVELA_APP_URL);
    ASSERT_TRUE(main.url.url);
    EXPECT_EQ(main.url.url->scheme, "https");
    // Together with the scheme above, this ties the build to an https address with the path "/";
    // another kind of MORVELA_APP_URL fails here.
    EXPECT_EQ(main.url.url->path, "/");
    EXPECT_EQ(main.url.url->text, MORVELA_APP_URL);
}

// The compiled window equals what the shared reader makes of the document's
// description, so every key the generator writes matches the reader, defaults
// included.
TEST(CompiledConfig, MainWindowMatchesTheDocument) {
    std::ifstream in(MORVELA_SOURCE_DIR "/native/morvela.conf.json");
    ASSERT_TRUE(in);
    const auto doc = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // The window is turned back into text so that the placeholder can be replaced wherever it
    // stands. Only its first occurrence is replaced.
    std::string window = doc.at("app").at("windows").at(0).dump();
    const std::string placeholder = "${APP_URL}";
    const auto at = window.find(placeholder);
    // Needed before replace(), which throws when given npos as a position.
    ASSERT_NE(at, std::string::npos);
    window.replace(at, placeholder.size(), MORVELA_APP_URL);

    const auto read = vireo::window_from_json(window);
    ASSERT_TRUE(read) << read.error();
    const auto config = morvela::generated::config();
    ASSERT_EQ(config.app.windows.size(), 1u);
    // A mismatch only reports false, without naming the field; the MainWindow test compares the
    // main fields one by one.
    EXPECT_TRUE(config.app.windows.front() == *read);
}

TEST(CompiledConfig, ShellDefaultsForSecurityAndScripts) {
    const auto config = morvela::generated::config();
    const auto& security = config.app.security;
    EXPECT_FALSE(security.csp);
    EXPECT_FALSE(security.dev_csp);
    EXPECT_FALSE(security.freeze_prototype);
    // The setting is a variant. std::get throws if it holds another alternative, so the kind is
    // checked first.
    ASSERT_TRUE(std::holds_alternative<bool>(security.disable_policy_rewrite));
    EXPECT_FALSE(std::get<bool>(security.disable_policy_rewrite));
    EXPECT_FALSE(security.file_access.enable);
    EXPECT_TRUE(security.file_access.scope.empty());
    EXPECT_FALSE(security.isolation_dir);
    EXPECT_TRUE(security.capabilities.empty());
    EXPECT_FALSE(security.headers);

    EXPECT_FALSE(config.app.global_script_api);
    EXPECT_FALSE(config.app.tray_icon);
    EXPECT_FALSE(config.app.macos_private_api_use);
    EXPECT_FALSE(config.app.register_linux_app_id);
}

TEST(CompiledConfig, BuildAndPackaging) {
    const auto config = morvela::generated::config();
    ASSERT_TRUE(config.build.frontend_location);
    // The location is an optional around a variant: `*` opens the optional, checked just above,
    // and get_if gives null when the variant does not hold a string.
    const auto* dir = std::get_if<std::string>(&*config.build.frontend_location);
    ASSERT_NE(dir, nullptr) << "the front-end location is not a directory";
    EXPECT_EQ(*dir, "../src");

    ASSERT_TRUE(config.build.dev_address);
    // The development address is the same one the main window opens.
    EXPECT_EQ(config.build.dev_address->text, MORVELA_APP_URL);
    EXPECT_FALSE(config.build.dev_setup_command || config.build.build_setup_command ||
                 config.build.package_setup_command);
    EXPECT_TRUE(config.build.features.empty());
    EXPECT_TRUE(config.build.watched_folders.empty());

    // Vectors compare element by element, so the order of the icons counts as well as their names.
    const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                            "icons/icon.icns", "icons/icon.ico"};
    EXPECT_EQ(config.packaging.icon, icons);
}

// The version is held here as separate numbers, which have to agree with the text "1.0.0" in the
// Identity test; empty `pre` and `build` mean that nothing follows the patch number.
TEST(CompiledConfig, PackageInformation) {
    const auto package = morvela::generated::package_info();
    EXPECT_EQ(package.name, "morvela");
    EXPECT_EQ(package.version.major, 1u);
    EXPECT_EQ(package.version.minor, 0u);
    EXPECT_EQ(package.version.patch, 0u);
    EXPECT_TRUE(package.version.pre.empty());
    EXPECT_TRUE(package.version.build.empty());
    EXPECT_EQ(package.authors, "you");
    // The length and the word are checked separately: 11 characters in all, 5 of them "Vireo". A
    // failure prints the description.
    EXPECT_EQ(package.description.size(), 11u) << package.description;
    EXPECT_NE(package.description.find("Vireo"), std::string::npos) << package.description;
    EXPECT_EQ(package.library_name, "morvela");
}

}  // namespace
