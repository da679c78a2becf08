// What the shell's own controls are called for a screen reader, and what is
// announced when something changes that the person did not move to: a
// close button says what it closes or cancels, a download's end is said in
// one sentence. The backends give these to their platform's accessibility
// interface; every name quotes the page's text as text.
#pragma once

#include <string>
#include <string_view>

namespace vireo {

// The close button of a download's bar: while the download runs it cancels it.
std::string download_close_name(std::string_view file, bool running);

// The close button of a permission question from `host` (empty: unknown).
std::string question_close_name(std::string_view host);

enum class DownloadEnd { Saved, Failed, Cancelled };

// Said when a download ends: saved into `detail` (its folder), failed for
// `detail` (the reason), or cancelled.
std::string download_announcement(std::string_view file, DownloadEnd end, std::string_view detail);

}  // namespace vireo
