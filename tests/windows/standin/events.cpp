// The event arguments the stand-in hands to the program's handlers: a web
// message, a new-window request, a resource request with its answer, a
// process failure and a key press. Each lives only as long as the program
// holds it.
#include "events.hpp"

namespace standin {
namespace {

// Keeps both texts as UTF-8 and converts them to UTF-16 on each getter call.
class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::string source, std::string body)
        : Object("message_args", {ICoreWebView2WebMessageReceivedEventArgs::iid}),
          source_(std::move(source)),
          body_(std::move(body)) {}
    // Each call allocates a new string with CoTaskMemAlloc, which the caller must free with
    // CoTaskMemFree; a second call does not return the first pointer again.
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        enter("get_Source");
        // violation ends the process, so the write below never sees a null pointer. The other
        // getters here rely on the same order.
        if (source == nullptr) violation("message_args.get_Source with a null out-pointer");
        *source = co_task_string(widen(source_));
        return S_OK;
    }
    // Succeeds for every message, because the body is held as a string from the start; the failure
    // the real runtime gives for a message that is not a string does not occur here.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        enter("TryGetWebMessageAsString");
        if (value == nullptr) violation("message_args.TryGetWebMessageAsString with a null out-pointer");
        *value = co_task_string(widen(body_));
        return S_OK;
    }
    STANDIN_FORBID(unused_get_WebMessageAsJson)

private:
    std::string source_;
    std::string body_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs> {
public:
    NewWindowArgs() : Object("new_window_args", {ICoreWebView2NewWindowRequestedEventArgs::iid}) {}
    // The answer goes no further than the text given to enter, "1" for TRUE: it is not stored, so
    // nothing can read it back from this object.
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        enter("put_Handled", std::to_string(handled));
        return S_OK;
    }
    STANDIN_FORBID(unused_get_Uri)
    STANDIN_FORBID(unused_put_NewWindow)
    STANDIN_FORBID(unused_get_NewWindow)
};

// The request as the program sees it through get_Request, reduced to its address. It has its own
// copy of the text, so it stays valid if the program keeps it longer than the event arguments.
class Request final : public Object<ICoreWebView2WebResourceRequest> {
public:
    explicit Request(std::string uri)
        : Object("request", {ICoreWebView2WebResourceRequest::iid}), uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        enter("get_Uri");
        if (uri == nullptr) violation("request.get_Uri with a null out-pointer");
        *uri = co_task_string(widen(uri_));
        return S_OK;
    }

private:
    std::string uri_;
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::string uri)
        : Object("resource_args", {ICoreWebView2WebResourceRequestedEventArgs::iid}), uri_(std::move(uri)) {}
    // Makes a new Request on every call and hands its reference to the caller, who must release
    // each one. Two calls therefore give two different objects with the same address text.
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        enter("get_Request");
        if (request == nullptr) violation("resource_args.get_Request with a null out-pointer");
        *request = new Request(uri_);
        return S_OK;
    }
    // Takes hold of the answer first, then describes it, so the entry pairs the address with what
    // was answered. A second call replaces the response held from the first.
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        if (response == nullptr) violation("resource_args.put_Response with no response");
        response_ = Held<ICoreWebView2WebResourceResponse>(response);
        enter("put_Response", uri_ + " -> " + describe_response(response));
        return S_OK;
    }
    STANDIN_FORBID(unused_get_Response)

private:
    // Lets go of the program's response, so that these arguments do not keep it alive.
    void last_release() override { response_.reset(); }

    std::string uri_;
    // The latest answer given through put_Response, empty until then.
    Held<ICoreWebView2WebResourceResponse> response_;
};

class FailureArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit FailureArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
        : Object("process_failed_args", {ICoreWebView2ProcessFailedEventArgs::iid}), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
        enter("get_ProcessFailedKind");
        if (kind == nullptr) violation("process_failed_args.get_ProcessFailedKind with a null out-pointer");
        *kind = kind_;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// Reports how a navigation ended. One number, status_, feeds both the success flag and the error
// status, so the two cannot contradict each other. Both interface ids are passed on because the
// second interface extends the first.
class NavigationArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs2> {
public:
    NavigationArgs(int status, uint64_t id, int http_status)
        : Object("navigation_completed_args",
                 {ICoreWebView2NavigationCompletedEventArgs::iid, ICoreWebView2NavigationCompletedEventArgs2::iid}),
          status_(status),
          id_(id),
          http_status_(http_status) {}
    // A status of -1 gives TRUE; 0 and above give FALSE, since 0 is itself an error status
    // (unknown) and not a success.
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        enter("get_IsSuccess");
        if (success == nullptr) violation("navigation_completed_args.get_IsSuccess with a null out-pointer");
        *success = status_ < 0;
        return S_OK;
    }
    // Success is turned into 0 here, so -1 and 0 both read as 0, and only get_IsSuccess tells them
    // apart.
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
        enter("get_WebErrorStatus");
        if (status == nullptr) violation("navigation_completed_args.get_WebErrorStatus with a null out-pointer");
        *status = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_ < 0 ? 0 : status_);
        return S_OK;
    }
    // Does not go through enter, unlike the two getters above; the same holds for
    // get_HttpStatusCode.
    HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) override {
        if (id == nullptr) violation("navigation_completed_args.get_NavigationId with a null out-pointer");
        *id = id_;
        return S_OK;
    }
    // Hands out the number as it was given, with no check against status_: a failed navigation can
    // carry an HTTP status such as 404.
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) override {
        if (value == nullptr) violation("navigation_completed_args.get_HttpStatusCode with a null out-pointer");
        *value = http_status_;
        return S_OK;
    }

private:
    int status_;  // negative: success
    uint64_t id_;
    int http_status_;
};

// Announces a navigation before it loads. The id is what lets a handler match this event with the
// content-loading and completed events of the same navigation, so the firing code must pass the
// same number to all three.
class StartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    StartingArgs(uint64_t id, std::string uri)
        : Object("navigation_starting_args", {ICoreWebView2NavigationStartingEventArgs::iid}),
          id_(id),
          uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        if (uri == nullptr) violation("navigation_starting_args.get_Uri with a null out-pointer");
        *uri = co_task_string(widen(uri_));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) override {
        if (id == nullptr) violation("navigation_starting_args.get_NavigationId with a null out-pointer");
        *id = id_;
        return S_OK;
    }
    STANDIN_FORBID(unused_get_IsUserInitiated)
    STANDIN_FORBID(unused_get_IsRedirected)
    STANDIN_FORBID(unused_get_RequestHeaders)
    STANDIN_FORBID(unused_get_Cancel)
    STANDIN_FORBID(unused_put_Cancel)

private:
    uint64_t id_;
    std::string uri_;
};

// Carries nothing but the navigation's id, the link between its start and its completion.
class LoadingArgs final : public Object<ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit LoadingArgs(uint64_t id)
        : Object("content_loading_args", {ICoreWebView2ContentLoadingEventArgs::iid}), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) override {
        if (id == nullptr) violation("content_loading_args.get_NavigationId with a null out-pointer");
        *id = id_;
        return S_OK;
    }
    STANDIN_FORBID(unused_get_IsErrorPage)

private:
    uint64_t id_;
};

// A key press the view passes to its host before the page sees it; what the
// program answers through put_Handled lands in `handled`.
class AcceleratorArgs final : public Object<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    // The answer cell is shared with the caller, so it can still be read after these arguments are
    // gone. This constructor does not set it: if the program never calls put_Handled, the caller's
    // initial value stands.
    AcceleratorArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, std::shared_ptr<BOOL> handled)
        : Object("accelerator_args", {ICoreWebView2AcceleratorKeyPressedEventArgs::iid}),
          kind_(kind),
          key_(key),
          handled_(std::move(handled)) {}
    // A press with Alt, or of F10, is a system key down, which a handler that tests only for the
    // plain key-down kind will miss.
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
        enter("get_KeyEventKind");
        if (kind == nullptr) violation("accelerator_args.get_KeyEventKind with a null out-pointer");
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        enter("get_VirtualKey");
        if (key == nullptr) violation("accelerator_args.get_VirtualKey with a null out-pointer");
        *key = key_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        // BOOL is an int, so other values can get through: the result of a mask test such as 4
        // would count as true in C++, but is refused here.
        if (handled != TRUE && handled != FALSE)
            violation("accelerator_args.put_Handled with a BOOL that is neither 0 nor 1");
        // The last call wins if a handler answers more than once.
        enter("put_Handled", std::to_string(handled));
        *handled_ = handled;
        return S_OK;
    }
    STANDIN_FORBID(unused_get_KeyEventLParam)
    STANDIN_FORBID(unused_get_PhysicalKeyStatus)
    STANDIN_FORBID(unused_get_Handled)

private:
    COREWEBVIEW2_KEY_EVENT_KIND kind_;
    UINT key_;
    std::shared_ptr<BOOL> handled_;
};

}  // namespace

// The makers return interface pointers, which keeps the classes private to this source. The caller
// owns the reference that comes with each new object.
ICoreWebView2AcceleratorKeyPressedEventArgs* make_accelerator_args(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key,
                                                                   std::shared_ptr<BOOL> handled) {
    return new AcceleratorArgs(kind, key, std::move(handled));
}
// Returned as the first version of the interface: to read http_status, a handler has to ask
// through QueryInterface for ICoreWebView2NavigationCompletedEventArgs2.
ICoreWebView2NavigationCompletedEventArgs* make_navigation_args(int status, uint64_t id, int http_status) {
    return new NavigationArgs(status, id, http_status);
}
ICoreWebView2NavigationStartingEventArgs* make_starting_args(uint64_t id, std::string uri) {
    return new StartingArgs(id, std::move(uri));
}
ICoreWebView2ContentLoadingEventArgs* make_loading_args(uint64_t id) { return new LoadingArgs(id); }

// Both texts are taken as UTF-8, since the getters widen them from that encoding.
ICoreWebView2WebMessageReceivedEventArgs* make_message_args(std::string source, std::string body) {
    return new MessageArgs(std::move(source), std::move(body));
}
ICoreWebView2NewWindowRequestedEventArgs* make_new_window_args() { return new NewWindowArgs(); }
ICoreWebView2WebResourceRequestedEventArgs* make_resource_args(std::string uri) {
    return new ResourceArgs(std::move(uri));
}
// The kind is passed through unchanged, so the caller alone decides which process is reported as
// failed.
ICoreWebView2ProcessFailedEventArgs* make_failure_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    return new FailureArgs(kind);
}

}  // namespace standin
