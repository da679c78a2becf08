// vireo-gen-config: compiles the application's configuration document into a
// C++ source that rebuilds the configuration record and the package
// information at start-up, so nothing is read from disk at run time.
//
//   vireo-gen-config --namespace NS [--app-url URL] [--version V] <document.json> <out.cpp>
//
// The output defines `vireo::Config NS::config()` and
// `vireo::PackageInfo NS::package_info()`.
//
// The document is one JSON object; every key is optional unless marked, and
// an unknown key anywhere is an error:
//
//   "$schema"         text: schema reference
//   "productName"     text
//   "version"         text, a semantic version
//   "identifier"      text, reverse-domain form (required)
//   "mainBinaryName"  text
//   "app": {
//     "windows"            [window descriptions]: the keys read by
//                          vireo::window_from_json; labels are unique
//     "security": {
//       "csp", "devCsp"         a policy text, or {directive: text | [sources]}
//       "freezePrototype"       bool
//       "disablePolicyRewrite"  bool, or [directive names]
//       "fileAccess"            {"enable": bool, "scope": [path patterns]}
//       "pattern"               "plain" (the default), or {"isolation": directory}
//       "capabilities"          [capability references]
//       "headers"               {header name: value}
//     }
//     "trayIcon"           {"iconPath" (required), "id", "tooltip"}
//     "globalScriptApi", "macosPrivateApi", "registerLinuxAppId"   bool
//   }
//   "build": {
//     "frontendDist"       an http(s) address, a directory, or [files]
//     "devUrl"             absolute URL
//     "devSetupCommand", "buildSetupCommand", "packageSetupCommand"   text
//     "features", "watchedFolders"   [text]
//   }
//   "packaging":  {"icon": [icon paths]}
//   "extensions": {extension name: any JSON value}
//   "package": {                     (required)
//     "name" (required), "version" (required, semantic version), "authors",
//     "description", "libraryName" (defaults to "name")
//   }
//
// Every occurrence of "${APP_URL}" in a string is replaced by the --app-url
// value (normalised), which must be an absolute https URL with path "/", and
// every "${VERSION}" by the --version value (the build passes the project's
// version, so the project declares the version once).
//
// A key no backend implements is accepted, but setting it prints a warning
// on stderr (see buildtime/unimplemented_keys.hpp); the output is written all
// the same.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "buildtime/config_document.hpp"
#include "emit.hpp"
#include "buildtime/unimplemented_keys.hpp"

namespace {

int usage() {
    std::cerr << "usage: vireo-gen-config --namespace NS [--app-url URL] [--version V] <document.json> <out.cpp>\n";
    return 2;
}

bool valid_namespace(std::string_view ns) {
    if (ns.empty()) return false;
    size_t start = 0;
    while (true) {
        const auto sep = ns.find("::", start);
        const auto part = ns.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (part.empty() || (part.front() >= '0' && part.front() <= '9')) return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok) return false;
        }
        if (sep == std::string_view::npos) return true;
        start = sep + 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string ns, app_url, version;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--namespace" || arg == "--app-url" || arg == "--version") && i + 1 < argc) {
            (arg == "--namespace" ? ns : arg == "--app-url" ? app_url : version) = argv[++i];
        } else if (arg.starts_with("--")) {
            return usage();
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 2 || !valid_namespace(ns)) return usage();

    const std::filesystem::path input = files[0], output = files[1];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "vireo-gen-config: cannot read " << input.string() << "\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    auto doc = vireo::buildtime::read_document(text, {app_url, version});
    if (!doc) {
        std::cerr << "vireo-gen-config: " << input.string() << ": " << doc.error() << "\n";
        return 1;
    }
    for (const auto& warning : vireo::buildtime::unimplemented_warnings(doc->config, input.filename().string()))
        std::cerr << warning << "\n";
    const std::string source = vireo::buildtime::emit_cpp(*doc, ns, input.filename().string());

    // Write beside the target and rename, so an interrupted run leaves no
    // half-written source that looks up to date.
    std::filesystem::create_directories(output.parent_path().empty() ? "." : output.parent_path());
    const auto temporary = std::filesystem::path(output.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::cerr << "vireo-gen-config: cannot write " << temporary.string() << "\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::cerr << "vireo-gen-config: cannot write " << output.string() << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
