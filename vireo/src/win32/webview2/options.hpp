// The environment options object the runtime reads when it starts: engine
// arguments, and the runtime version the interfaces were declared against.
#pragma once

#include <string>

#include "declarations.hpp"
#include "com.hpp"

namespace vireo::wv2 {

// The runtime version the interfaces were declared against (SDK 1.0.1343.22
// pairs with runtime 105.0.1343.22, the SDK's own options default); the
// runtime reads it as the oldest version this program is compatible with.
inline constexpr const wchar_t* kTargetRuntimeVersion = L"105.0.1343.22";

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments);

}  // namespace vireo::wv2
