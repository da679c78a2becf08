// Where a calling document comes from, decided from its address alone.
#pragma once

#include <span>
#include <string_view>

#include "vireo/invoke.hpp"

namespace vireo {

// Local when the address lies under the app-local origin, in either of its
// forms:
//   - http://<scheme>.localhost or https://<scheme>.localhost (the form the
//     Windows engine uses), for any scheme the shell serves, any port;
//   - <scheme>://localhost (the engine's own custom-scheme form on Linux).
// Everything else, including addresses that merely contain the app-local host
// somewhere or carry user information, is remote and keeps its address.
Origin origin_of(std::string_view document_url, std::span<const std::string_view> served_schemes);

// The same for the shell's own scheme only.
Origin origin_of(std::string_view document_url);

}  // namespace vireo
