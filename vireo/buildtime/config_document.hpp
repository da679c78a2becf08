// The configuration document read into the records the generated code
// rebuilds: the configuration record and the package information.
#pragma once

#include <string>
#include <string_view>

#include "vireo/config.hpp"
#include "vireo/result.hpp"

namespace vireo::buildtime {

struct Document {
    vireo::Config config;
    vireo::PackageInfo package;
    std::string package_version;  // the version text, parsed again at run time
};

// Placeholders a document may use in any string, for values the build gives.
inline constexpr std::string_view kAppUrlPlaceholder = "${APP_URL}";
inline constexpr std::string_view kVersionPlaceholder = "${VERSION}";

struct BuildValues {
    std::string_view app_url;  // for ${APP_URL}: an absolute https URL with path "/"
    std::string_view version;  // for ${VERSION}: the project's version
};

// Reads and checks the document, with the build's values in place of the
// placeholders (a placeholder whose value was not given is an error).
vireo::Result<Document> read_document(std::string_view json, const BuildValues& values);

}  // namespace vireo::buildtime
