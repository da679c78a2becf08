// The app-local origin in the two forms the engines use, the origin a view is
// answered with, and the URL rewrites between the Windows web form
// (http://vireo.localhost/...) and the scheme's own form (vireo://localhost/...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vireo/config.hpp"

namespace vireo {

// "http://vireo.localhost" ("https://" with use_https) in the Windows form,
// "vireo://localhost" otherwise.
std::string app_local_origin(bool windows_form, bool use_https);

// The Access-Control-Allow-Origin value for a view created with `address`:
// scheme://host[:port] of an http/https address (the port only when it is not
// the default); for any other absolute address, in the Windows form
// http(s)://<scheme>.localhost, else <scheme>://<host>; a relative address
// (an app-local path) gives the app-local origin.
std::string window_origin(std::string_view address, bool windows_form, bool use_https);

// The same from a window description.
std::string window_origin(const WindowConfig& window, bool windows_form);

// The address a view loads for a window's `url`: app-local paths under
// "vireo://localhost/", anything else as written.
std::string window_address(const WindowUrl& url);

// True when the engine's request is for the app-local scheme in its Windows
// form: the URL begins with "http://" ("https://" with use_https), the
// scheme's name and a dot.
bool is_app_local_request(std::string_view url, bool use_https);

// "http://vireo.<rest>" -> "vireo://<rest>" for a request that
// is_app_local_request accepts; nothing for any other URL.
std::optional<std::string> to_scheme_form(std::string_view url, bool use_https);

// "vireo://<rest>" -> "http://vireo.<rest>" ("https://" with use_https), so
// that an app-local address given to a view loads under the web origin; any
// other address is returned unchanged.
std::string to_web_form(std::string_view url, bool use_https);

}  // namespace vireo
