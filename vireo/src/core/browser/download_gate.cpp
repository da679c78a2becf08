// Downloads a page starts without a person (see download_gate.hpp).
#include "core/browser/download_gate.hpp"

namespace vireo::downloads {

bool Activation::consume(Clock::time_point now) {
    if (!pressed_ || now < *pressed_ || now - *pressed_ > kActivationTime) return false;
    pressed_.reset();
    return true;
}

Start DownloadGate::start(std::string_view site, bool gestured) {
    if (auto known = answers_.find(site); known != answers_.end()) {
        // A person's own click goes even on a site that was denied: the
        // answer was about what the page does by itself.
        if (gestured) return Start::Go;
        return known->second ? Start::Go : Start::Refuse;
    }
    if (gestured) return Start::Go;
    auto it = unasked_.find(site);
    if (it == unasked_.end()) it = unasked_.emplace(std::string(site), 0u).first;
    return it->second++ == 0 ? Start::Go : Start::Ask;
}

void DownloadGate::remember(std::string_view site, bool allow) { answers_[std::string(site)] = allow; }

}  // namespace vireo::downloads
