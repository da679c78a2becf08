// Downloads: a response the page cannot show (an attachment, <a download>) is
// written to a temporary file in the person's download folder and renamed to
// a free plain name when complete, so no partial file ever carries the final
// name. Each download gets a bar at the bottom of its window: progress while
// it runs, then Open and Show in folder, or why it failed.
//   https://webkitgtk.org/reference/webkit2gtk/stable/class.Download.html
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <memory>

#include "core/browser/download_rules.hpp"
#include "core/host/os.hpp"
#include "core/browser/control_names.hpp"
#include "accessible.hpp"
#include "backend.hpp"
#include "opener/platform.hpp"

namespace vireo::gtk {
namespace {

namespace fs = std::filesystem;

enum Response { kOpen = 1, kReveal = 2, kCancel = 3 };

// One download; owned by its WebKitDownload (g_object_set_data_full).
struct Transfer {
    Backend* backend = nullptr;
    WebKitDownload* download = nullptr;  // the owner
    std::string name;                    // the plain name it is saved under
    std::string temporary;               // where the engine writes
    std::string saved;                   // the final path, once complete
    bool failed = false;
    // The bar and its parts belong to the window and go with it; the weak
    // pointer turns null then.
    GtkWidget* bar = nullptr;
    GtkLabel* title = nullptr;
    GtkLabel* status = nullptr;
    GtkProgressBar* progress = nullptr;
    GtkWidget* cancel = nullptr;
    GtkWidget* open = nullptr;
    GtkWidget* reveal = nullptr;

    ~Transfer() {
        if (bar != nullptr) g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
        remove_temporary();
    }
    void remove_temporary() {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        temporary.clear();
    }
};

Transfer& transfer_of(WebKitDownload* download) {
    return *static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), "vireo-transfer"));
}

// Moves `from` to a free name in `folder` built from `name`, never replacing a
// file: the name is checked and the rename itself refuses an existing target
// (another download may finish under the same name at the same moment).
Result<std::string> move_to_free_name(const std::string& from, const fs::path& folder, std::string_view name) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = (folder / downloads::free_name(name, [&](const std::string& candidate) {
                                  // A name that cannot be checked is tried: the rename says why.
                                  std::error_code ec;
                                  return fs::exists(folder / candidate, ec);
                              })).string();
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without no-replace renames: a hard link fails on
            // an existing name in the same way.
            if (::link(from.c_str(), target.c_str()) == 0) {
                ::unlink(from.c_str());
                return target;
            }
        }
        if (errno != EEXIST) return fail(os::error_text(errno));
    }
    return fail(os::error_text(EEXIST));
}

// Labels of a bar that is still there (its window may have closed).
void set_text(const Transfer& t, GtkLabel* label, const std::string& text) {
    if (t.bar != nullptr) gtk_label_set_text(label, text.c_str());  // plain text, never markup
}

void show_state(Transfer& t) {
    if (t.bar == nullptr) return;
    const bool running = t.saved.empty() && !t.failed;
    gtk_widget_set_visible(GTK_WIDGET(t.progress), running);
    gtk_widget_set_visible(t.cancel, running);
    gtk_widget_set_visible(t.open, !t.saved.empty());
    gtk_widget_set_visible(t.reveal, !t.saved.empty());
    if (GtkWidget* close = info_bar_close_button(GTK_INFO_BAR(t.bar)))
        name_widget(close, download_close_name(gtk_label_get_text(t.title), running));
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
            if (t.saved.empty() && !t.failed) {
                webkit_download_cancel(download);
                // Said now: the bar is gone when the engine reports the end.
                if (!t.failed) announce(GTK_WIDGET(bar), download_announcement(t.name, DownloadEnd::Cancelled, ""));
            }
            gtk_widget_destroy(GTK_WIDGET(bar));
        }
    });
}

// The bar at the bottom of the download's window: its name in bold, a
// status line and progress; buttons for what can be done now.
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
    gtk_box_pack_end(GTK_BOX(content), t.bar, FALSE, FALSE, 0);
    gtk_widget_show_all(t.bar);
    show_state(t);
}

// `reason` empty: the person cancelled it.
void fail_transfer(Transfer& t, const std::string& reason) {
    t.failed = true;
    t.remove_temporary();
    set_text(t, t.status, reason.empty() ? std::string("Cancelled") : "Could not be downloaded: " + reason);
    show_state(t);
    if (t.bar != nullptr)
        announce(t.bar,
                 download_announcement(t.name, reason.empty() ? DownloadEnd::Cancelled : DownloadEnd::Failed, reason));
    if (t.bar != nullptr && !reason.empty()) gtk_info_bar_set_message_type(GTK_INFO_BAR(t.bar), GTK_MESSAGE_ERROR);
}

// Picks the folder and the plain name, and points the engine at a fresh
// temporary file beside where the download will end up.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        t.name = downloads::plain_file_name(suggested != nullptr ? suggested : "");
        set_text(t, t.title, t.name);
        show_state(t);  // the controls' names say the file's
        const std::string folder = downloads::download_folder(os::user_directories());
        std::error_code ec;
        if (folder.empty()) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        else fs::create_directories(folder, ec);
        std::string pattern = (fs::path(folder) / (t.name + ".XXXXXX.part")).string();
        const int fd = ec ? -1 : mkstemps(pattern.data(), 5);
        if (fd < 0) {
            const std::string why = ec ? "the download folder " + folder + " cannot be made: " + ec.message()
                                       : os::error_text(errno);
            webkit_download_cancel(download);
            fail_transfer(t, why);
            return;
        }
        ::close(fd);
        t.temporary = pattern;
        std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(pattern.c_str(), nullptr, nullptr), g_free);
        // The engine replaces the empty (private) file it was given with a
        // new one, which gets the usual mode.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, uri.get());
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

// Also emitted after a failure.
void on_finished(WebKitDownload* download, gpointer) {
    Transfer& t = transfer_of(download);
    t.backend->guard([&] {
        if (t.failed || t.temporary.empty()) return;
        auto saved = move_to_free_name(t.temporary, fs::path(t.temporary).parent_path(), t.name);
        if (!saved) return fail_transfer(t, saved.error());
        t.temporary.clear();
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
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(on_progress), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
    // The engine keeps the download alive while it runs; a download the page
    // started shows in that page's window.
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
        if (const Window* window = backend->find(view)) backend->guard([&] { add_bar(*t, window->content); });
    }
}

}  // namespace

void save_downloads(Backend& backend, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_started), &backend);
}

}  // namespace vireo::gtk
