// Where a calling document comes from, decided from its address alone.
#pragma once

#include <string_view>

#include "vireo/invoke.hpp"

namespace vireo {

// Local only when the address lies under `served_origin`, the one app-local
// origin the running backend serves for the calling view ("vireo://localhost"
// on Linux; "http://vireo.localhost", or "https://..." with useHttpsScheme, on
// Windows): the same scheme and host (compared without case), no port, no
// user information. Everything else is remote and keeps its address: another
// port or scheme of the same host, the other platform's form, any other
// `*.localhost` name (the system resolvers send those to whatever listens on
// loopback), and addresses that merely contain the app-local host.
Origin origin_of(std::string_view document_url, std::string_view served_origin);

}  // namespace vireo
