// Names that the shell, its scripts and its backends must agree on.
#pragma once

#include <string_view>

namespace vireo {

// The app-local scheme and host, and the page-side bridge object.
inline constexpr std::string_view kAppScheme = "vireo";
inline constexpr std::string_view kAppHost = "vireo.localhost";
inline constexpr std::string_view kBridgeObject = "__VIREO_INTERNALS__";
// The bridge's own command for fetching channel data; the gate never refuses it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__VIREO_CHANNEL__|fetch";
inline constexpr std::string_view kPluginPrefix = "plugin:";
// The start of every report of a window or view that could not be made.
inline constexpr std::string_view kSetupFailed = "Failed to setup app: ";
// The shell framework's own version, answered by `vireo_version`.
inline constexpr std::string_view kVireoVersion = "0.1.0";

}  // namespace vireo
