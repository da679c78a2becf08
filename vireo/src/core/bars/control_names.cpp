// Names of the shell's own controls and the sentences announced for them.
#include "core/bars/control_names.hpp"

namespace vireo {

std::string download_close_name(std::string_view file, bool running) {
    return std::string(running ? "Cancel the download of " : "Close the bar of ") + std::string(file);
}

std::string question_close_name(std::string_view host) {
    // Without this case the sentence would end in a bare "from ".
    if (host.empty()) return "Dismiss the question";
    return "Dismiss the question from " + std::string(host);
}

// `detail` is read only for Saved and Failed; a cancelled download ignores it.
std::string download_announcement(std::string_view file, DownloadEnd end, std::string_view detail) {
    const std::string name(file);
    switch (end) {
    case DownloadEnd::Saved: return name + " saved in " + std::string(detail);
    case DownloadEnd::Failed: return name + " could not be downloaded: " + std::string(detail);
    // Leaves the switch for the return below it, so the function still returns a sentence for a
    // value outside the enumerators.
    case DownloadEnd::Cancelled: break;
    }
    return "Download of " + name + " cancelled";
}

}  // namespace vireo
