// Retry schedule, reload budget and the unreachable-address page.
#include "core/browser/recovery.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vireo {
namespace {

// Paces automatic retries, limits reloads, decides when to ask about a page that stopped
// answering, and writes the page shown for an address that fails. The three classes share no
// state, and the two that measure time get it from the caller as `now`. The sentence about the
// next retry comes from retry_notice alone: unreachable_page_html puts it into the first page and
// retry_notice_script replaces it there later. Text is escaped for its destination, by escape_html
// in markup and as a JSON string in the script.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The greeting page's palette: near-black on off-white, near-white on
// charcoal when the system prefers dark.
constexpr std::string_view kStyle = R"(
:root { font-family: Inter, Avenir, Helvetica, Arial, sans-serif; font-size: 16px; line-height: 24px;
  color: #0f0f0f; background-color: #f6f6f6; -webkit-font-smoothing: antialiased; }
main { max-width: 36em; margin: 0 auto; padding-top: 16vh; text-align: center; }
h1 { font-size: 1.6em; line-height: 1.3; }
.address { font-family: ui-monospace, monospace; word-break: break-all; }
.reason { color: #5a5a5a; }
a.retry { display: inline-block; margin-top: 1em; border-radius: 8px; border: 1px solid transparent;
  padding: 0.6em 1.4em; font-weight: 500; color: #0f0f0f; background-color: #ffffff;
  text-decoration: none; box-shadow: 0 2px 2px rgba(0, 0, 0, 0.2); }
a.retry:hover { border-color: #396cd8; }
@media (prefers-color-scheme: dark) {
  :root { color: #f6f6f6; background-color: #2f2f2f; }
  .reason { color: #b8b8b8; }
  a.retry { color: #ffffff; background-color: #0f0f0f98; }
}
)";

}  // namespace

std::chrono::seconds RetrySchedule::next() noexcept {
    // The sixth call has five doublings, giving 32 seconds, which kLongest cuts to 30. The bound
    // of 5 also keeps the shift small.
    const unsigned doublings = std::min(attempts_, 5u);  // 1, 2, 4, 8, 16, then 30
    // Counting stops at 6, so the counter cannot wrap to zero and bring back the short delays.
    if (attempts_ < 6) ++attempts_;
    return std::min(kFirst * (1u << doublings), kLongest);
}

// `recent_` holds the times of granted reloads, oldest first, so `now` must not run backwards.
// After grants at 0, 10 and 20 s, a call at 30 s is refused and one at 60 s is granted, as the
// first entry has then left the window.
bool ReloadBudget::take(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= kWindow) recent_.pop_front();
    // A refusal is not recorded, so asking again does not lengthen the wait.
    if (recent_.size() >= kReloads) return false;
    recent_.push_back(now);
    return true;
}

bool UnresponsiveRule::report(Clock::time_point now, bool dialog_open) {
    // An open dialog moves the start to `now`, so the elapsed time below is zero and the answer is
    // false. Without one, reports at 0, 5, 10 and 15 s give true at 15 s.
    if (!since_ || now - last_ > kGap || dialog_open) since_ = now;
    last_ = now;
    // While the question is open, further reports only update the times, so it is raised once
    // until waited() or responsive() closes it.
    if (asking_ || now - *since_ < kAskAfter) return false;
    asking_ = true;
    return true;
}

void UnresponsiveRule::waited(Clock::time_point now) {
    asking_ = false;
    since_ = now;
    // The next report then measures its gap from the person's choice, not from the report before
    // it.
    last_ = now;
}

// `last_` may keep its old value, because an empty `since_` makes the next report start over
// anyway.
void UnresponsiveRule::responsive() {
    since_.reset();
    asking_ = false;
}

std::string retry_notice(std::string_view product, std::chrono::seconds retry_in) {
    const auto seconds = retry_in.count();
    return "Check the network connection. " + std::string(product) + " tries again in " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds.");
}

// Ill-formed UTF-8 in the name is replaced in the dump, which would otherwise throw.
std::string retry_notice_script(std::string_view product, std::chrono::seconds retry_in) {
    // The text goes in as a JSON string and is set as text, never markup.
    const std::string text = nlohmann::json(retry_notice(product, retry_in))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A page without the "retrying" paragraph is left as it is.
    return "(() => { const p = document.getElementById('retrying'); if (p) p.textContent = " + text + "; })();";
}

std::string unreachable_page_html(const UnreachablePage& page) {
    const std::string product = escape_html(page.product);
    // The same escaped address serves as visible text and inside the quoted href, which is why
    // quotes must be escaped too.
    const std::string url = escape_html(page.url);
    std::string html = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"color-scheme\" content=\"light dark\"><title>";
    html += page.certificate ? "Connection not secure" : "Cannot reach the application";
    html += "</title><style>";
    html += kStyle;
    html += "</style></head><body><main>";
    if (page.certificate) {
        html += "<h1>The application's connection is not secure</h1><p>" + product +
                " refused the certificate of <span class=\"address\">" + url + "</span>.</p>";
    } else {
        html += "<h1>The application cannot be reached</h1><p>" + product + " could not load <span class=\"address\">" +
                url + "</span>.</p>";
    }
    html += "<p class=\"reason\" id=\"reason\">" + escape_html(page.reason) + "</p>";
    // The notice is built from the raw name and escaped once as a whole. Using `product` here
    // would escape "A&B" twice and show "A&amp;B".
    if (page.retry_in)
        html += "<p id=\"retrying\" aria-live=\"polite\">" + escape_html(retry_notice(page.product, *page.retry_in)) +
                "</p>";
    html += "<a class=\"retry\" id=\"retry\" href=\"" + url + "\">Retry</a></main></body></html>\n";
    return html;
}

}  // namespace vireo
