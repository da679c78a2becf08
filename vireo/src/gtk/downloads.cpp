// Downloads: every response the page cannot show (an attachment,
// <a download>, a type the engine has no viewer for) is written into a
// private working folder inside the person's download folder and moved to a
// free plain name only when it is whole, so no partial file ever carries a
// final name and no symlink in the folder is followed. A page that starts
// downloads by itself gets its first; the person is asked before more. Each
// download gets a bar in a bounded area at the bottom of its window:
// progress while it runs, then Open and Show in folder, or why it failed.
//   https://webkitgtk.org/reference/webkit2gtk/stable/class.Download.html
//   https://webkitgtk.org/reference/webkit2gtk/stable/method.ResponsePolicyDecision.is_mime_type_supported.html
#include <stdio.h>

#include <filesystem>
#include <future>
#include <memory>
#include <set>

#include "core/browser/download_gate.hpp"
#include "core/browser/document_site.hpp"
#include "core/browser/download_rules.hpp"
#include "core/host/os.hpp"
#include "core/bars/control_names.hpp"
#include "accessible.hpp"
#include "backend.hpp"
#include "download_files.hpp"
#include "opener/platform.hpp"

namespace vireo::gtk {
namespace {

namespace fs = std::filesystem;

enum Response { kOpen = 1, kReveal = 2, kCancel = 3 };

constexpr char kActivation[] = "vireo-download-activation";  // a view's downloads::Activation
// The bars' area grows to about three bars, then scrolls.
constexpr int kDownloadAreaHeight = 200;

// One download; owned by its WebKitDownload (g_object_set_data_full).
struct Transfer {
    Backend* backend = nullptr;
    WebKitDownload* download = nullptr;  // the owner
    WebKitWebView* view = nullptr;       // the page that started it (weak)
    std::string name;                    // the plain name it is saved under
    DownloadFiles files;                 // its working folder, while it runs
    std::string saved;                   // the final path, once complete
    std::string site;                    // the page's origin when it started
    bool failed = false;
    bool held = false;  // waiting for the person's answer to a page's many downloads
    // The bar and its parts belong to the window and go with it; the weak
    // pointer turns null then.
    GtkWidget* bar = nullptr;
    GtkLabel* title = nullptr;
    GtkLabel* status = nullptr;
    GtkProgressBar* progress = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* open = nullptr;
    GtkWidget* reveal = nullptr;

    ~Transfer();
    bool running() const { return saved.empty() && !failed; }
};

// The downloads that have not ended, for the close question and the
// answers to the many-downloads question.
std::set<Transfer*>& transfers() {
    static std::set<Transfer*> all;
    return all;
}

Transfer::~Transfer() {
    transfers().erase(this);
    if (bar != nullptr) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
    if (view != nullptr) g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
}

downloads::DownloadGate& gate() {
    static downloads::DownloadGate answers;  // for the run, across windows
    return answers;
}

Transfer& transfer_of(WebKitDownload* download) {
    return *static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), "vireo-transfer"));
}

// Labels of a bar that is still there (its window may have closed).
void set_text(const Transfer& t, GtkLabel* label, const std::string& text) {
    if (t.bar != nullptr) gtk_label_set_text(label, text.c_str());  // plain text, never markup
}

void show_state(Transfer& t) {
    if (t.bar == nullptr) return;
    gtk_widget_set_visible(GTK_WIDGET(t.progress), t.running());
    gtk_widget_set_visible(t.cancel, t.running());
    gtk_widget_set_visible(t.open, !t.saved.empty());
    gtk_widget_set_visible(t.reveal, !t.saved.empty());
    if (GtkWidget* close = info_bar_close_button(GTK_INFO_BAR(t.bar)))
        name_widget(close, download_close_name(gtk_label_get_text(t.title), t.running()));
    label_widget(GTK_WIDGET(t.progress), GTK_WIDGET(t.title));
}

// Opening and showing run on the worker pool: the file manager is asked
// over the session bus and may take seconds to answer.
void hand_to_opener(Backend& backend, std::string path, bool reveal) {
    backend.shell().pool.post(std::packaged_task<void()>([path = std::move(path), reveal] {
        auto opener = opener::system_opener();
        auto result = reveal ? opener->reveal(std::span(&path, 1)) : opener->open(path, std::nullopt);
        if (!result)
            std::fprintf(stderr, "vireo: cannot %s %s: %s\n", reveal ? "show" : "open", path.c_str(),
                         result.error().c_str());
    }));
}

void on_response(GtkInfoBar* bar, gint response, gpointer data) {
    auto* download = static_cast<WebKitDownload*>(data);
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        switch (response) {
        case kOpen: hand_to_opener(*t.backend, t.saved, false); break;
        case kReveal: hand_to_opener(*t.backend, t.saved, true); break;
        case kCancel: webkit_download_cancel(download); break;
        default:  // the close button: a running download stops with its bar
            if (t.running()) {
                webkit_download_cancel(download);
                // Said now: the bar is gone when the engine reports the end.
                if (!t.failed) announce(GTK_WIDGET(bar), download_announcement(t.name, DownloadEnd::Cancelled, ""));
            }
            gtk_widget_destroy(GTK_WIDGET(bar));
        }
    });
}

// The bars' area at the bottom of `content`: it grows with its bars up to
// a few of them, then scrolls, so bars never make the window larger.
GtkWidget* bar_area(GtkWidget* content) {
    if (auto* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(content), "download-area"))) return box;
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_widget_set_name(scrolled, "download-area");
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), kDownloadAreaHeight);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(scrolled), box);
    gtk_box_pack_end(GTK_BOX(content), scrolled, FALSE, FALSE, 0);
    show_bar(content, scrolled);
    // The area goes with the window; the pointer with the area.
    g_object_set_data(G_OBJECT(content), "download-area", box);
    g_signal_connect(
        box, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer c) { g_object_set_data(G_OBJECT(c), "download-area", nullptr); }), content);
    return box;
}

// The bar of one download: its name in bold, a status line and progress;
// buttons for what can be done now. The newest is at the top.
void add_bar(Transfer& t, GtkWidget* content) {
    t.bar = gtk_info_bar_new();
    gtk_widget_set_name(t.bar, "vireo-download");
    g_object_add_weak_pointer(G_OBJECT(t.bar), reinterpret_cast<gpointer*>(&t.bar));
    GtkInfoBar* bar = GTK_INFO_BAR(t.bar);
    gtk_info_bar_set_message_type(bar, GTK_MESSAGE_OTHER);
    gtk_info_bar_set_show_close_button(bar, TRUE);

    GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    t.title = GTK_LABEL(gtk_label_new(t.name.c_str()));
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(t.title, bold);
    pango_attr_list_unref(bold);
    t.status = GTK_LABEL(gtk_label_new("Downloading…"));
    for (GtkLabel* label : {t.title, t.status}) {
        gtk_label_set_xalign(label, 0);
        gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_MIDDLE);
        gtk_box_pack_start(GTK_BOX(text), GTK_WIDGET(label), FALSE, FALSE, 0);
    }
    t.progress = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    gtk_box_pack_start(GTK_BOX(text), GTK_WIDGET(t.progress), FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(bar)), text, TRUE, TRUE, 0);

    t.cancel = gtk_info_bar_add_button(bar, "Cancel", kCancel);
    t.open = gtk_info_bar_add_button(bar, "Open", kOpen);
    t.reveal = gtk_info_bar_add_button(bar, "Show in folder", kReveal);
    g_signal_connect(bar, "response", G_CALLBACK(on_response), t.download);
    // The bar keeps its download (and so this record) for its buttons.
    g_object_set_data_full(G_OBJECT(bar), "vireo-download", g_object_ref(t.download), g_object_unref);
    GtkWidget* area = bar_area(content);
    gtk_box_pack_start(GTK_BOX(area), t.bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(area), t.bar, 0);
    gtk_widget_show_all(t.bar);
    show_state(t);
}

// `reason` empty: the person cancelled it.
void fail_transfer(Transfer& t, const std::string& reason) {
    t.failed = true;
    t.held = false;
    t.files.discard();
    transfers().erase(&t);
    set_text(t, t.status, reason.empty() ? std::string("Cancelled") : "Could not be downloaded: " + reason);
    show_state(t);
    if (t.bar != nullptr)
        announce(t.bar,
                 download_announcement(t.name, reason.empty() ? DownloadEnd::Cancelled : DownloadEnd::Failed, reason));
    if (t.bar != nullptr && !reason.empty()) gtk_info_bar_set_message_type(GTK_INFO_BAR(t.bar), GTK_MESSAGE_ERROR);
}

// A download the person refused through the question: it ends, and its
// bar goes (the answer was the message; forty error bars would bury it).
void refuse(Transfer& t) {
    webkit_download_cancel(t.download);
    fail_transfer(t, "the page was not allowed to download several files");
    if (t.bar != nullptr) gtk_widget_destroy(t.bar);
}

// Makes the working folder and points the engine at the file in it.
void set_destination(Transfer& t) {
    auto dirs = os::user_directories();
    // Both made canonical, so the home folder in any spelling is caught.
    for (const char* key : {"home", "download"}) {
        auto it = dirs.find(key);
        if (it == dirs.end() || it->second.empty() || it->second.front() != '/') continue;
        std::error_code ec;
        if (fs::path canonical = fs::weakly_canonical(it->second, ec); !ec) it->second = canonical.string();
    }
    auto files = DownloadFiles::open(downloads::download_folder(dirs));
    if (!files) {
        webkit_download_cancel(t.download);
        return fail_transfer(t, files.error());
    }
    t.files = std::move(*files);
    std::unique_ptr<char, decltype(&g_free)> uri(
        g_filename_to_uri(t.files.working_path(t.name).c_str(), nullptr, nullptr), g_free);
    // The private folder is new and empty: nothing is there to overwrite.
    webkit_download_set_allow_overwrite(t.download, FALSE);
    webkit_download_set_destination(t.download, uri.get());
}

// The person answered "<site> wants to download several files": the
// downloads held for it go on or are cancelled.
void settle_held(const std::string& site, bool allow) {
    std::vector<Transfer*> held;
    for (Transfer* t : transfers())
        if (t->held && t->site == site) held.push_back(t);
    for (Transfer* t : held) {
        t->held = false;
        if (allow) {
            set_text(*t, t->status, "Downloading…");
            set_destination(*t);
        } else {
            refuse(*t);
        }
    }
}

// Picks the plain name and decides whether the page may start it.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        t.name = downloads::plain_file_name(suggested != nullptr ? suggested : "");
        set_text(t, t.title, t.name);
        show_state(t);         // the controls' names say the file's
        bool gestured = true;  // a download no page started (none today) is the app's own
        std::string host;
        if (t.view != nullptr) {
            auto* activation = static_cast<downloads::Activation*>(g_object_get_data(G_OBJECT(t.view), kActivation));
            gestured = activation != nullptr && activation->consume(downloads::Activation::Clock::now());
            // The same site as a permission answer's: a blob: document has
            // the site inside its address; the question names it as a
            // person can check it (scheme and port when they are not the
            // usual ones).
            const char* uri = webkit_web_view_get_uri(t.view);
            auto site = document_site(uri != nullptr ? uri : "");
            t.site = site ? site->key() : "null";
            host = site ? site->display() : "";
        }
        switch (gate().start(t.site, gestured)) {
        case downloads::Start::Go: return set_destination(t);
        case downloads::Start::Refuse: return refuse(t);
        case downloads::Start::Ask: break;
        }
        // The engine waits for a destination (since 2.40) while the person decides.
        t.held = true;
        set_text(t, t.status, "Waiting for your answer…");
        const Window* window = t.backend->find(t.view);
        if (window == nullptr) return settle_held(t.site, false);
        bar_area(window->content);  // the question sits just above the bars
        make_room_for(window->view, ShellBar::Question);
        ask_several_downloads(*t.backend, window->content, t.site, host.empty() ? t.site : host,
                              [site = t.site](std::optional<bool> allow) {
                                  if (allow) gate().remember(site, *allow);
                                  settle_held(site, allow.value_or(false));
                              });
    });
    return TRUE;
}

void on_progress(WebKitDownload* download, guint64, gpointer) {
    Transfer& t = transfer_of(download);
    if (t.progress == nullptr || t.bar == nullptr) return;
    const double fraction = webkit_download_get_estimated_progress(download);
    if (fraction > 0) gtk_progress_bar_set_fraction(t.progress, fraction);
    else gtk_progress_bar_pulse(t.progress);
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        if (!t.failed) fail_transfer(t, cancelled ? std::string() : std::string(error->message));
    });
}

// What the response announced, for the check that the file is whole.
std::optional<uint64_t> announced_length(WebKitURIResponse* response, std::string& encoding) {
    if (response == nullptr) return std::nullopt;
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
        const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
        encoding = coding != nullptr ? coding : "";
    }
    const guint64 length = webkit_uri_response_get_content_length(response);
    return length > 0 ? std::optional<uint64_t>(length) : std::nullopt;
}

// Also emitted after a failure.
void on_finished(WebKitDownload* download, gpointer) {
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        if (t.failed || !t.saved.empty()) return;
        auto size = t.files.size_of(t.name);
        if (!size) return fail_transfer(t, size.error());
        std::string encoding;
        const auto announced = announced_length(webkit_download_get_response(download), encoding);
        if (!downloads::transfer_complete(announced, *size, encoding))
            return fail_transfer(t, "the connection closed before the end");
        auto saved = t.files.keep(t.name);
        if (!saved) return fail_transfer(t, saved.error());
        transfers().erase(&t);
        t.saved = *saved;
        set_text(t, t.title, fs::path(t.saved).filename().string());
        set_text(t, t.status, "Saved in " + fs::path(t.saved).parent_path().string());
        show_state(t);
        if (t.bar != nullptr)
            announce(t.bar, download_announcement(fs::path(t.saved).filename().string(), DownloadEnd::Saved,
                                                  fs::path(t.saved).parent_path().string()));
    });
}

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* backend = static_cast<Backend*>(self);
    auto* t = new Transfer{};
    t->backend = backend;
    t->download = download;
    t->name = "download";
    g_object_set_data_full(G_OBJECT(download), "vireo-transfer", t,
                           [](gpointer p) { delete static_cast<Transfer*>(p); });
    transfers().insert(t);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(on_progress), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    // The engine keeps the download alive while it runs; a download the page
    // started shows in that page's window.
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        t->view = view;
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&t->view));
        if (const Window* window = backend->find(view)) backend->guard([&] { add_bar(*t, window->content); });
    }
}

// Every response the view cannot show becomes a download, whatever its
// type and headers; the rest keep the engine's own decision (which also
// turns attachments into downloads).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_download(decision);
    return TRUE;
}

// A person's press or key in the view lets the next download go.
gboolean on_person(GtkWidget* view, GdkEvent* event, gpointer) {
    if (event->type == GDK_KEY_PRESS && reinterpret_cast<GdkEventKey*>(event)->keyval == GDK_KEY_Escape) return FALSE;
    auto* activation = static_cast<downloads::Activation*>(g_object_get_data(G_OBJECT(view), kActivation));
    if (activation != nullptr) activation->press(downloads::Activation::Clock::now());
    return FALSE;
}

}  // namespace

void save_downloads(Backend& backend, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_started), &backend);
}

void watch_downloads(Window& window) {
    g_object_set_data_full(G_OBJECT(window.view), kActivation, new downloads::Activation{},
                           [](gpointer p) { delete static_cast<downloads::Activation*>(p); });
    g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(window.view, "button-press-event", G_CALLBACK(on_person), nullptr);
    g_signal_connect(window.view, "key-press-event", G_CALLBACK(on_person), nullptr);
}

size_t running_downloads(WebKitWebView* view) {
    size_t running = 0;
    // One still waiting for the person's answer has not started: it goes
    // with the window's question.
    for (Transfer* t : transfers()) running += t->running() && !t->held && t->view == view;
    return running;
}

void cancel_downloads(WebKitWebView* view) {
    std::vector<Transfer*> running;
    for (Transfer* t : transfers())
        if (t->running() && t->view == view) running.push_back(t);
    // Ended here at once (the engine reports the cancel later), so a close
    // that follows finds none running.
    for (Transfer* t : running) {
        webkit_download_cancel(t->download);
        if (!t->failed) fail_transfer(*t, std::string());
    }
}

}  // namespace vireo::gtk
