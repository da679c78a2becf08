// The configuration document read into the records the generated code
// rebuilds: the configuration record and the package information.
#pragma once

#include <string>
#include <string_view>

#include "vireo/config.hpp"
#include "vireo/result.hpp"

namespace gen_config {

struct Document {
    vireo::Config config;
    vireo::PackageInfo package;
    std::string package_version;  // the version text, parsed again at run time
};

// The placeholder that stands for the --app-url value in any string.
inline constexpr std::string_view kAppUrlPlaceholder = "${APP_URL}";

// Reads and checks the document. `app_url` (empty when not given) replaces
// kAppUrlPlaceholder; it must be an absolute https URL with path "/".
vireo::Result<Document> read_document(std::string_view json, std::string_view app_url);

}  // namespace gen_config
