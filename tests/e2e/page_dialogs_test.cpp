// Dialogs a page can open again and again do not lock the person out: a page
// calling print() every half second lets the person close its window, and a
// close asked for while the print dialog or a reload's "Leave page?" is open
// is carried out once that dialog is gone. Real keys (xdotool) and the window
// manager's close (wmctrl, as the close button does).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"

namespace e2e {
namespace {

// Opens the print dialog as soon as it loads and again every 500 ms.
const std::string kPrintingPage = R"(<!doctype html><title>printing</title><p>again and again
<script>setInterval(() => print(), 500);</script>)";

// Asks before leaving once something was typed.
const std::string kDraftPage = R"(<!doctype html><title>draft</title><input id="draft">
<script>
addEventListener('beforeunload', e => {
    if (document.getElementById('draft').value) { e.preventDefault(); e.returnValue = ''; }
});
</script>)";

class PageDialogs : public ::testing::Test {
public:
    void start(const std::string& page, const std::string& title) {
        server_.page("/", page);
        host_ = std::make_unique<Host>(
            json::array(
                {{{"label", "main"}, {"url", server_.url("/")}, {"title", title}, {"width", 800}, {"height", 500}}}),
            home_.str());
        auto xid = find_window(title);
        ASSERT_TRUE(xid) << "no window titled " << title << "; stderr: " << host_->process().stderr_text();
        xid_ = *xid;
    }

    size_t windows() { return visible_windows(host_->process().pid()); }

    // The X id of the visible window of the process beside its own window
    // (a dialog), or "" when there is none.
    std::string dialog() {
        auto out = run_capture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(host_->process().pid())},
                               3s);
        std::istringstream lines(out.value_or(""));
        for (std::string id; std::getline(lines, id);)
            if (!id.empty() && id != xid_) return id;
        return "";
    }

    void dialog_shown(const std::string& when) {
        ASSERT_TRUE(wait_until([&] { return windows() == 2; }, 20s))
            << when << ": expected a dialog beside the window, saw " << windows() << " visible window(s)";
    }

    void ends_with_status_zero(const std::string& when) {
        auto status = host_->process().wait(15s);
        ASSERT_TRUE(status) << when << ": the program did not end after the person closed the window; " << windows()
                            << " visible window(s)";
        EXPECT_EQ(*status, 0) << when << "; stderr: " << host_->process().stderr_text();
    }

    HttpServer server_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

TEST_F(PageDialogs, APageThatPrintsAgainAndAgainStillLetsThePersonClose) {
    struct Case {
        std::string name;
        std::function<void(PageDialogs&)> close;
    };
    const Case cases[] = {
        {"closed while the dialog shows, then Escape",
         [](PageDialogs& t) {
             ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", t.xid_}));
             EXPECT_FALSE(t.host_->process().wait(0ms).has_value()) << "the dialog went with the window";
             ASSERT_TRUE(press({"Escape"}));
         }},
        {"Escape, then Alt+F4 on the window",
         [](PageDialogs& t) {
             ASSERT_TRUE(press({"Escape"}));
             ASSERT_TRUE(activate(t.xid_));
             ASSERT_TRUE(press({"alt+F4"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start(kPrintingPage, "vireo-e2e-printing"));
        ASSERT_NO_FATAL_FAILURE(dialog_shown("the page's print()"));
        ASSERT_NO_FATAL_FAILURE(c.close(*this));
        ASSERT_NO_FATAL_FAILURE(ends_with_status_zero(c.name));
        host_.reset();
    }
}

TEST_F(PageDialogs, ACloseAskedForDuringAReloadsLeavePageQuestionIsKept) {
    ASSERT_NO_FATAL_FAILURE(start(kDraftPage, "vireo-e2e-reload-draft"));
    ASSERT_TRUE(host_->wait_loaded(server_.url("/"))) << "stderr: " << host_->process().stderr_text();
    ASSERT_TRUE(activate(xid_));
    ASSERT_TRUE(click_element(*host_, xid_, "document.getElementById('draft')"));
    // The engine focuses the field a moment after the click; keys typed
    // before that go to the page's body.
    ASSERT_TRUE(host_->wait_for("document.activeElement && document.activeElement.id === 'draft'", 5s))
        << "the click did not focus the field";
    ASSERT_TRUE(type_text("half a thought"));
    ASSERT_TRUE(host_->wait_for("document.getElementById('draft').value === 'half a thought'", 5s))
        << "typed into the field: " << host_->eval("return document.getElementById('draft').value;")
        << ", focused: " << host_->eval("return document.activeElement && document.activeElement.id;");

    // F5 asks "Leave page?" for the reload; the close comes while it shows.
    ASSERT_TRUE(press({"F5"}));
    ASSERT_NO_FATAL_FAILURE(dialog_shown("reloading typed work"));
    const std::string reload_question = dialog();
    ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", xid_}));
    // Stay: no reload; the kept close then asks "Leave page?" for itself, in
    // a question of its own.
    ASSERT_TRUE(press({"Escape"}));
    std::string close_question;
    EXPECT_TRUE(wait_until(
        [&] {
            close_question = dialog();
            return !close_question.empty() && close_question != reload_question;
        },
        10s))
        << "expected a new \"Leave page?\" for the kept close after staying (the reload's was " << reload_question
        << "), saw " << (close_question.empty() ? "no dialog" : close_question);
    EXPECT_FALSE(host_->process().wait(0ms).has_value()) << "the window closed without asking";
    ASSERT_TRUE(activate(close_question));
    ASSERT_TRUE(press({"Return"}));
    ASSERT_NO_FATAL_FAILURE(ends_with_status_zero("leaving after the kept close"));
}

}  // namespace
}  // namespace e2e
