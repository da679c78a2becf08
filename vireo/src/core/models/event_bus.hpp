// The shell's event bus: native listeners, page listeners and the queues
// that carry events to pages. A page takes its events with a long-poll over
// the bridge (the channel's `fetch` command), so they travel on the bridge's
// own channel, in order, as JSON values and never as script text. Main
// thread only.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "vireo/events.hpp"

namespace vireo {

// One page document: its view and window labels and the random id the
// bridge script made for it.
struct PageDocument {
    std::string window;
    std::string webview;
    std::string id;
};

class EventBus final : public Events {
public:
    static constexpr size_t kMaxQueued = 10000;  // per document; the oldest go first

    ListenerId listen(std::string event, std::function<void(const Event&)> handler) override;
    void unlisten(ListenerId id) override;
    void emit(std::string_view event, const Json& payload) override;
    bool emit_to(std::string_view target, std::string_view event, const Json& payload) override;

    // A page's listener; a document that replaces another in the same view
    // drops the old one's listeners and answers its pending fetch.
    // `app_only`: the listener hears only events sent to everyone (emit), not
    // those sent to a window or view (the app group's register_listener).
    ListenerId listen_page(const PageDocument& document, std::string event, bool app_only = false);
    // Removes a listener of the calling view; false when it has none by that id.
    bool unlisten_page(const PageDocument& document, ListenerId id);
    // Answers `reply` with the document's queued events ([{id, event,
    // payload}], oldest first) now, or when the next one arrives.
    void fetch(const PageDocument& document, Reply reply);
    // The view shows a new document, or is gone: the listeners and queued
    // events of its documents go, and a waiting fetch is answered empty, so
    // nothing keeps a document that is no longer there (a page that does
    // not listen would otherwise leave its predecessor's queue growing).
    void forget_view(std::string_view webview);

private:
    struct PageListener {
        std::string event;
        std::string window;
        std::string webview;
        std::string document;
        bool app_only = false;
    };
    struct Queue {
        std::string webview;
        std::deque<Json> events;
        Reply waiting;
    };

    void deliver(const Event& event);
    Queue& adopt(const PageDocument& document);
    // Drops every queue of `webview` whose document is not `keep`.
    void drop_documents(std::string_view webview, std::string_view keep);
    static void flush(Queue& queue);

    ListenerId next_ = 1;
    std::map<ListenerId, std::pair<std::string, std::function<void(const Event&)>>> native_;
    std::map<ListenerId, PageListener> pages_;
    std::map<std::string, Queue, std::less<>> queues_;  // by document id
};

}  // namespace vireo
