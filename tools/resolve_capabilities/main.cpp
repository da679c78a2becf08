// vireo-resolve-capabilities: resolves the application's capability
// documents against the permission catalogue and writes the result as C++,
// the table and the catalogue in a file each.
//
//   vireo-resolve-capabilities --namespace NS --catalogue DIR --capabilities DIR --out FILE.cpp
//                              --catalogue-out FILE.cpp
//
// Every *.json file under the catalogue directory is one command group; every
// *.json file in the capabilities directory is one capability. Any error in
// them stops the build with a message naming the file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "buildtime/capabilities.hpp"
#include "emit.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTool = "vireo-resolve-capabilities";

int usage() {
    std::cerr << "usage: " << kTool
              << " --namespace NS --catalogue DIR --capabilities DIR --out FILE.cpp"
                 " --catalogue-out FILE.cpp\n";
    return 2;
}

int failure(const std::string& message) {
    std::cerr << kTool << ": error: " << message << "\n";
    return 1;
}

// The *.json files under `dir`, in path order so the output does not depend
// on the order the file system lists them in.
vireo::Result<std::vector<vireo::JsonSource>> read_json_files(const fs::path& dir, bool recursive) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return vireo::fail(dir.string() + ": not a directory");
    std::vector<fs::path> paths;
    const auto collect = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && e.path().extension() == ".json") paths.push_back(e.path());
    };
    if (recursive) {
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) collect(e);
    } else {
        for (const auto& e : fs::directory_iterator(dir, ec)) collect(e);
    }
    if (ec) return vireo::fail(dir.string() + ": " + ec.message());
    std::sort(paths.begin(), paths.end());

    std::vector<vireo::JsonSource> sources;
    for (const fs::path& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) return vireo::fail(path.string() + ": cannot be read");
        sources.push_back({path.string(), text.str()});
    }
    return sources;
}

bool write_file(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key != "--namespace" && key != "--catalogue" && key != "--capabilities" && key != "--out" &&
            key != "--catalogue-out")
            return usage();
        if (i + 1 >= argc) return usage();
        options[key] = argv[++i];
    }
    if (options.size() != 5) return usage();

    auto groups = read_json_files(options["--catalogue"], true);
    if (!groups) return failure(groups.error());
    auto capabilities = read_json_files(options["--capabilities"], false);
    if (!capabilities) return failure(capabilities.error());
    if (capabilities->empty()) return failure(options["--capabilities"] + ": no capability (*.json) found");

    auto catalogue = vireo::read_catalogue(*groups);
    if (!catalogue) return failure(catalogue.error());
    auto table = vireo::resolve(*catalogue, *capabilities);
    if (!table) return failure(table.error());

    if (!write_file(options["--out"], vireo::tools::emit_permissions_source(options["--namespace"], *table)))
        return failure(options["--out"] + ": cannot be written");
    if (!write_file(options["--catalogue-out"],
                    vireo::tools::emit_catalogue_source(options["--namespace"], *catalogue)))
        return failure(options["--catalogue-out"] + ": cannot be written");
    return 0;
}
