// The shell's event bus.
#include "core/models/event_bus.hpp"

#include <algorithm>
#include <vector>

namespace vireo {

// Events go first to native handlers, which run at once on the caller's stack, and then into one
// queue per page document, which that document empties through fetch. The first listen_page or
// fetch of a document creates its queue and drops the queues of other documents in the same view.
// Native and page listeners draw their ids from one counter, so an id belongs to one listener of
// either sort.
bool valid_event_name(std::string_view name) noexcept {
    if (name.empty() || name.size() > 256) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

ListenerId EventBus::listen(std::string event, std::function<void(const Event&)> handler) {
    const ListenerId id = next_++;
    native_.emplace(id, std::make_pair(std::move(event), std::move(handler)));
    return id;
}

// Erasing an unknown id does nothing, so a repeated call is harmless.
void EventBus::unlisten(ListenerId id) { native_.erase(id); }

void EventBus::emit(std::string_view event, const Json& payload) {
    deliver(Event{std::string(event), std::nullopt, payload});
}

bool EventBus::emit_to(std::string_view target, std::string_view event, const Json& payload) {
    Event e{std::string(event), std::string(target), payload};
    deliver(e);
    // Read after deliver returns, when the native handlers have already run on this same event
    // object.
    return e.default_prevented();
}

void EventBus::deliver(const Event& event) {
    // Copies first: a handler may listen or unlisten while it runs.
    std::vector<std::function<void(const Event&)>> handlers;
    // Native listeners are matched by name alone, so they hear targeted events too, in the order
    // of their ids.
    for (const auto& [id, listener] : native_)
        if (listener.first == event.name) handlers.push_back(listener.second);
    for (const auto& handler : handlers) handler(event);

    for (const auto& [id, listener] : pages_) {
        if (listener.event != event.name) continue;
        // With target "main", a listener matches when its window or its view is labelled "main";
        // without a target these labels are not looked at.
        if (event.target &&
            (listener.app_only || (*event.target != listener.window && *event.target != listener.webview)))
            continue;
        auto it = queues_.find(listener.document);
        if (it == queues_.end()) continue;
        Queue& queue = it->second;
        if (queue.events.size() >= kMaxQueued) queue.events.pop_front();
        queue.events.push_back(Json{{"id", id}, {"event", event.name}, {"payload", event.payload}});
    }
    // Flushed only once every listener has queued: two listeners of one document then get both
    // entries in one answer, where flushing inside the loop would spend the waiting reply on the
    // first.
    for (auto& [id, queue] : queues_)
        if (!queue.events.empty()) flush(queue);
}

void EventBus::drop_documents(std::string_view webview, std::string_view keep) {
    for (auto it = queues_.begin(); it != queues_.end();) {
        if (it->second.webview == webview && it->first != keep) {
            if (it->second.waiting) std::move(it->second.waiting).resolve(Json::array());
            // Must come before the erase below, since the predicate reads the document id through
            // the iterator.
            std::erase_if(pages_, [&](const auto& entry) { return entry.second.document == it->first; });
            it = queues_.erase(it);
        } else {
            ++it;
        }
    }
}

EventBus::Queue& EventBus::adopt(const PageDocument& document) {
    // A new document in a view means the old one is gone.
    drop_documents(document.webview, document.id);
    auto [it, added] = queues_.try_emplace(document.id);
    if (added) it->second.webview = document.webview;
    return it->second;
}

void EventBus::forget_view(std::string_view webview) { drop_documents(webview, {}); }

void EventBus::flush(Queue& queue) {
    if (!queue.waiting) return;
    Json events = Json::array();
    for (Json& e : queue.events) events.push_back(std::move(e));
    queue.events.clear();
    std::move(queue.waiting).resolve(events);
}

ListenerId EventBus::listen_page(const PageDocument& document, std::string event, bool app_only) {
    adopt(document);
    const ListenerId id = next_++;
    pages_.emplace(id, PageListener{std::move(event), document.window, document.webview, document.id, app_only});
    return id;
}

// Looks only among page listeners, so the id of a native listener is answered false here.
bool EventBus::unlisten_page(const PageDocument& document, ListenerId id) {
    auto it = pages_.find(id);
    if (it == pages_.end() || it->second.webview != document.webview) return false;
    pages_.erase(it);
    return true;
}

void EventBus::fetch(const PageDocument& document, Reply reply) {
    Queue& queue = adopt(document);
    // One fetch waits per document; an earlier one is answered empty.
    if (queue.waiting) std::move(queue.waiting).resolve(Json::array());
    queue.waiting = std::move(reply);
    // With nothing queued the reply stays stored, and the next deliver that queues an event for
    // this document answers it.
    if (!queue.events.empty()) flush(queue);
}

}  // namespace vireo
