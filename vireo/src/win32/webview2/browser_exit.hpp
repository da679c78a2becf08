// Waiting, within a bound, for an environment's browser process to be gone
// (ICoreWebView2Environment5::BrowserProcessExited) before a new environment
// is started on the same profile folder.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "com.hpp"
#include "declarations.hpp"
#include "navigation.hpp"

namespace vireo {
class Host;
}

namespace vireo::wv2 {

class BrowserExitWatch : public std::enable_shared_from_this<BrowserExitWatch> {
public:
    explicit BrowserExitWatch(Host& host) : host_(host) {}

    // Follows `environment`'s browser process; a runtime without
    // ICoreWebView2Environment5 cannot tell, and nothing is waited for.
    void attach(ICoreWebView2Environment* environment);
    // Runs `next` once the browser process has exited, or after `limit`.
    void then(std::chrono::milliseconds limit, std::function<void()> next);

private:
    void finish();

    Host& host_;
    bool watching_ = false;
    bool exited_ = false;
    std::function<void()> next_;
    RetryTimer limit_;
};

}  // namespace vireo::wv2
