// The WebView2 COM interfaces this backend uses, declared from the
// Microsoft.Web.WebView2 SDK's WebView2.idl (package 1.0.1343.22).
//
// A COM interface is its vtable: each method is one slot, numbered in
// declaration order after IUnknown's three (QueryInterface 0, AddRef 1,
// Release 2). Every interface below declares every slot up to the last one
// we call or implement; slots we never touch are kept as `unused_*`
// placeholders so that the ones after them land where the runtime expects.
// tests/unit/webview2_vtable_test.cpp checks each used slot against the IDL.
// No overloads: with overloads, compilers may order slots differently.
//
// Outside Windows the includer supplies IUnknown, GUID and the Win32 scalar
// types (the vtable test does, with tiny stand-ins).
#pragma once

#ifdef _WIN32
#include <objidl.h>
#include <unknwn.h>
#endif

#include <cstdint>

namespace vireo::wv2 {

// EventToken.idl: { __int64 value; }.
struct EventRegistrationToken {
    // An add_ method fills this through its token out-parameter. The remove_ slots in this header
    // are placeholders without a token parameter, so a handler stays registered once it has been
    // added. The type must remain exactly one 64-bit field, because the runtime writes those 8
    // bytes into the caller's storage.
    int64_t value;
};

// [v1_enum]s are 32 bits wide.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int32_t {
    // This ALL is plain zero and selects every resource type. It is an ordinary enumerator and not
    // a mask, unlike the ALL of the flags enum below, so the two values cannot be swapped or
    // combined with bit operations.
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
};

// A [v1_enum] of flags; ALL is 0xffffffff.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : uint32_t {
    // The unsigned underlying type is needed here: 0xffffffff does not fit in int32_t, and the
    // enumerator would then fail to compile. Each set bit selects one source kind, so this value
    // also covers bits that have no name in this header.
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xffffffffu,
};

// The IDL's order from 0.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int32_t {
    // The numbers are written out so that inserting or sorting a line cannot shift the others. The
    // runtime writes this value through get_WebErrorStatus, and because the underlying type is
    // fixed, the variable can validly hold a number that is not listed here. Code that switches
    // over it therefore needs a default branch.
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
    COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
    COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
    COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
    COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
    COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
    COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND : int32_t {
    // After this kind the view is gone with its browser process, so recovery means creating a new
    // controller; reloading the old view cannot help.
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    // Here the browser process is still running and the view shows an error page, so Reload on the
    // same ICoreWebView2 can bring the page back.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    // The page has stopped responding but its process has not exited. Newer runtimes report
    // further kinds with values above 2, so a handler must not treat everything other than 0 and 1
    // as this case.
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
};

enum COREWEBVIEW2_KEY_EVENT_KIND : int32_t {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    // The SYSTEM kinds match WM_SYSKEYDOWN and WM_SYSKEYUP, which Windows sends for keys pressed
    // while Alt is held. Alt+F4 thus arrives as 2, whereas Ctrl+R arrives as KEY_DOWN, 0. A
    // shortcut handler that looks only at KEY_DOWN misses the Alt combinations.
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

enum COREWEBVIEW2_MOVE_FOCUS_REASON : int32_t {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};

// The interfaces name one another in both directions: the environment takes a controller handler
// whose definition comes much later, and that handler's Invoke takes a controller. Pointers to
// incomplete types are enough for these signatures, so forward declarations break the cycle
// without dictating the order of the definitions.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2WebMessageReceivedEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2WebResourceRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2BrowserProcessExitedEventHandler;
struct ICoreWebView2AcceleratorKeyPressedEventHandler;

// --- Interfaces the runtime implements -------------------------------------

struct ICoreWebView2Environment : IUnknown {
    // ComPtr::as passes this constant to QueryInterface, and ComObject compares against it when
    // the runtime queries one of our objects. A wrong digit still compiles; it shows up only at
    // run time as E_NOINTERFACE. As a static constexpr member it is implicitly inline and takes no
    // space in the object, so it does not disturb the vtable layout.
    static constexpr GUID iid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
    // Creation is asynchronous. The returned HRESULT only says whether the request was accepted;
    // the controller, or the reason for failure, arrives later in the handler's Invoke. The
    // handler therefore has to own or share whatever state it needs at that time.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
    // The response comes back with a reference that belongs to the caller, which fits ComPtr::put.
    // The headers are one string with the individual headers separated by line breaks, not an
    // array.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                                LPCWSTR reasonPhrase, LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;  // 4
};

// Runtimes from SDK 1.0.1185 on; older ones answer E_NOINTERFACE. Slots 5 to
// 11 belong to ICoreWebView2Environment and ICoreWebView2Environment2 .. 4,
// none of which we call.
struct ICoreWebView2Environment5 : ICoreWebView2Environment {
    // This iid differs from the base's, and a plain environment pointer must not be cast to this
    // type: on an older runtime the vtable ends before slot 12. Going through ComPtr::as asks the
    // object first and gives an empty pointer when the interface is unsupported.
    static constexpr GUID iid = {0x319e423d, 0xe0d7, 0x4b8d, {0x92, 0x54, 0xae, 0x94, 0x75, 0xde, 0x9b, 0x17}};
    // The base ends at slot 4, so seven placeholders, 5 to 11, put the first used method at 12. A
    // placeholder has no parameters even where the real method has some, so it must not be called
    // as it stands. To use one, give it its real name and signature in the same position.
    virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserVersionString() = 0;                // 5
    virtual HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() = 0;          // 6
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() = 0;       // 7
    virtual HRESULT STDMETHODCALLTYPE unused_CreateWebResourceRequest() = 0;                // 8
    virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2CompositionController() = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE unused_CreateCoreWebView2PointerInfo() = 0;           // 10
    virtual HRESULT STDMETHODCALLTYPE unused_GetAutomationProviderForWindow() = 0;          // 11
    // The registration is made on the environment and not on a view, because the event concerns
    // the browser process that the environment's views share. It can therefore arrive after the
    // controllers have been closed.
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;  // 12
};

struct ICoreWebView2Controller : IUnknown {
    static constexpr GUID iid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
    // The getter has to stay although only the setter is used. Without this line put_IsVisible
    // would move from slot 4 to slot 3, and the call would reach the runtime's getter with a BOOL
    // where it expects a pointer to write through.
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsVisible() = 0;                           // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;                    // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_Bounds() = 0;                              // 5
    // The rectangle is passed by value and is relative to the client area of the parent window.
    // The view does not follow the parent's size by itself, so the host has to call this again
    // whenever the parent is resized.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                          // 6
    virtual HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() = 0;                          // 7
    virtual HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() = 0;                          // 8
    virtual HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() = 0;                   // 9
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() = 0;                // 10
    virtual HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() = 0;                  // 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // 12
    virtual HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() = 0;                  // 13
    virtual HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() = 0;               // 14
    virtual HRESULT STDMETHODCALLTYPE unused_add_GotFocus() = 0;                            // 15
    virtual HRESULT STDMETHODCALLTYPE unused_remove_GotFocus() = 0;                         // 16
    virtual HRESULT STDMETHODCALLTYPE unused_add_LostFocus() = 0;                           // 17
    virtual HRESULT STDMETHODCALLTYPE unused_remove_LostFocus() = 0;                        // 18
    // Key events are registered on the controller, while page events are registered on
    // ICoreWebView2. The handler's sender is accordingly a controller.
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                                EventRegistrationToken* token) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE unused_remove_AcceleratorKeyPressed() = 0;  // 20
    virtual HRESULT STDMETHODCALLTYPE unused_get_ParentWindow() = 0;                        // 21
    virtual HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() = 0;                        // 22
    // The host calls this when its top-level window moves. The view's position relative to its
    // parent has not changed then, so put_Bounds would not tell the runtime, and popups or dialogs
    // placed in screen coordinates could appear at the old position.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;              // 23
    // After this call the view's methods fail and its event handlers stop running, so whatever is
    // still needed from the view must be read beforehand. The runtime also drops its references to
    // the registered handlers here, which is how they end without the remove_ slots.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                          // 24
    // The out-parameter receives a counted reference, so the caller must release it. ComPtr::put
    // suits this; wrapping the result with ComPtr::retain would add a second reference and leak
    // the first.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;   // 25
};

struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr GUID iid = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    // This level adds no method that is used. It exists so that slots 26 and 27 are occupied and
    // the derived interfaces continue at 28.
    virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultBackgroundColor() = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultBackgroundColor() = 0;  // 27
};

struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    static constexpr GUID iid = {0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
    // Eight placeholders fill 28 to 35, so ICoreWebView2Controller4 starts at 36. Removing one
    // here would silently move put_AllowExternalDrop from 37 to 36, its own getter, with no
    // compile error.
    virtual HRESULT STDMETHODCALLTYPE unused_get_RasterizationScale() = 0;               // 28
    virtual HRESULT STDMETHODCALLTYPE unused_put_RasterizationScale() = 0;               // 29
    virtual HRESULT STDMETHODCALLTYPE unused_get_ShouldDetectMonitorScaleChanges() = 0;  // 30
    virtual HRESULT STDMETHODCALLTYPE unused_put_ShouldDetectMonitorScaleChanges() = 0;  // 31
    virtual HRESULT STDMETHODCALLTYPE unused_add_RasterizationScaleChanged() = 0;        // 32
    virtual HRESULT STDMETHODCALLTYPE unused_remove_RasterizationScaleChanged() = 0;     // 33
    virtual HRESULT STDMETHODCALLTYPE unused_get_BoundsMode() = 0;                       // 34
    virtual HRESULT STDMETHODCALLTYPE unused_put_BoundsMode() = 0;                       // 35
};

// Runtimes from SDK 1.0.1293 on; older ones answer E_NOINTERFACE.
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    static constexpr GUID iid = {0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_AllowExternalDrop() = 0;   // 36
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;  // 37
};

struct ICoreWebView2 : IUnknown {
    static constexpr GUID iid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
    // The runtime allocates the string and the caller frees it with CoTaskMemFree. CoTaskString
    // does that: its put() exposes the slot and its destructor frees the result.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                         // 4
    // Success here means that the navigation was accepted, not that the page loaded. The outcome
    // arrives later through the NavigationCompleted event, so code that depends on the result has
    // to wait for that event.
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                           // 5
    // The runtime limits the HTML passed here to 2 MB; larger content has to be served another
    // way, for instance through WebResourceRequested.
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;                  // 6
    // For a navigation that loads a new document the events come as NavigationStarting,
    // ContentLoading, NavigationCompleted. Their argument objects carry the same navigation id,
    // which is how a handler tells overlapping navigations apart.
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationStarting() = 0;              // 8
    // This fires before the new document's scripts run, including those added with
    // AddScriptToExecuteOnDocumentCreated. It does not fire for a navigation within the same
    // document, such as a change of fragment, so a state machine must not require it before each
    // completion.
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                         EventRegistrationToken* token) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ContentLoading() = 0;                  // 10
    virtual HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() = 0;                      // 11
    virtual HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() = 0;                   // 12
    virtual HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() = 0;                     // 13
    virtual HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() = 0;                  // 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                              EventRegistrationToken* token) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() = 0;             // 16
    virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() = 0;            // 17
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() = 0;         // 18
    virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() = 0;           // 19
    virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() = 0;        // 20
    virtual HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() = 0;                // 21
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() = 0;             // 22
    virtual HRESULT STDMETHODCALLTYPE unused_add_PermissionRequested() = 0;                // 23
    virtual HRESULT STDMETHODCALLTYPE unused_remove_PermissionRequested() = 0;             // 24
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventRegistrationToken* token) = 0;  // 25
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ProcessFailed() = 0;                   // 26
    // The script runs in each document created afterwards, before the page's own scripts, and in
    // child frames too. Registration is asynchronous: a navigation started before the handler
    // reports completion may miss the script.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
    virtual HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() = 0;  // 28
    // The script runs asynchronously in the current top-level document, and its result comes to
    // the handler as JSON text. Unlike a script added through slot 27, it is not repeated after
    // the next navigation.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
    virtual HRESULT STDMETHODCALLTYPE unused_CapturePreview() = 0;                          // 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                         // 31
    // The argument must already be valid JSON, so a plain text message needs its quotes and
    // escapes. The page receives the parsed value as a message event on window.chrome.webview.
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;   // 32
    virtual HRESULT STDMETHODCALLTYPE unused_PostWebMessageAsString() = 0;                  // 33
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 34
    virtual HRESULT STDMETHODCALLTYPE unused_remove_WebMessageReceived() = 0;               // 35
    virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethod() = 0;              // 36
    virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;                    // 37
    virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() = 0;                           // 38
    virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() = 0;                        // 39
    virtual HRESULT STDMETHODCALLTYPE unused_GoBack() = 0;                                  // 40
    virtual HRESULT STDMETHODCALLTYPE unused_GoForward() = 0;                               // 41
    virtual HRESULT STDMETHODCALLTYPE unused_GetDevToolsProtocolEventReceiver() = 0;        // 42
    virtual HRESULT STDMETHODCALLTYPE unused_Stop() = 0;                                    // 43
    // Without a handler that marks the event as handled, the runtime opens a popup window of its
    // own, outside the host's control.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;  // 44
    virtual HRESULT STDMETHODCALLTYPE unused_remove_NewWindowRequested() = 0;               // 45
    virtual HRESULT STDMETHODCALLTYPE unused_add_DocumentTitleChanged() = 0;                // 46
    virtual HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() = 0;             // 47
    virtual HRESULT STDMETHODCALLTYPE unused_get_DocumentTitle() = 0;                       // 48
    virtual HRESULT STDMETHODCALLTYPE unused_AddHostObjectToScript() = 0;                   // 49
    virtual HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() = 0;              // 50
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                             // 51
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) = 0;  // 52
    virtual HRESULT STDMETHODCALLTYPE unused_remove_ContainsFullScreenElementChanged() = 0;  // 53
    // The full-screen event carries no data, so its handler calls this to learn whether the page
    // has just entered or left full screen.
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* contains) = 0;    // 54
    // Registering the handler alone delivers nothing. The event is raised only for requests that
    // match a filter added through slot 57 here or slot 123 of ICoreWebView2_22, so both steps are
    // needed.
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) = 0;  // 55
    virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceRequested() = 0;             // 56
    // The uri is a pattern in which * stands for a run of characters and ? for a single one. It is
    // matched against the whole request address, so a bare prefix needs a trailing *.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // 57
};

// Newer runtimes only; older ones answer E_NOINTERFACE. Slots 58
// to 122 belong to ICoreWebView2 and ICoreWebView2_2 .. ICoreWebView2_21,
// none of which we call, so they are placeholders here (the interop
// assemblies' vtable gap before this interface's own methods is 120 slots:
// 3 + 120 = 123).
struct ICoreWebView2_22 : ICoreWebView2 {
    // The type derives straight from ICoreWebView2 although the COM chain has many steps in
    // between. With single inheritance only the slot count matters: the base declares 55 methods
    // (3 to 57) and the placeholders add 65 (58 to 122), which gives the 120 slots before the
    // first own method.
    static constexpr GUID iid = {0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
    // The number in each placeholder's name is its slot, so a gap or a duplicate is visible by
    // reading down the list. If one of them is ever put to use, it should be replaced in place,
    // leaving its neighbours where they are.
    virtual HRESULT STDMETHODCALLTYPE unused_58() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_59() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_60() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_61() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_62() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_63() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_64() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_65() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_66() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_67() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_68() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_69() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_70() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_71() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_72() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_73() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_74() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_75() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_76() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_77() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_78() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_79() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_80() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_81() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_82() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_83() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_84() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_85() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_86() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_87() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_88() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_89() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_90() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_91() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_92() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_93() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_94() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_95() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_96() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_97() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_98() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_99() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_100() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_101() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_102() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_103() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_104() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_105() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_106() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_107() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_108() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_109() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_110() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_111() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_112() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_113() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_114() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_115() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_116() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_117() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_118() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_119() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_120() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_121() = 0;
    virtual HRESULT STDMETHODCALLTYPE unused_122() = 0;
    // The extra argument extends interception beyond what the filter in slot 57 sees, to requests
    // from sources such as shared and service workers. Matching requests still arrive through the
    // same WebResourceRequested event, so the handler does not change.
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;  // 123
};

struct ICoreWebView2Settings : IUnknown {
    static constexpr GUID iid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsScriptEnabled() = 0;                    // 3
    // A change of this setting affects documents loaded afterwards, not the one already displayed,
    // so it belongs before the first Navigate.
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;                 // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsWebMessageEnabled() = 0;                // 5
    virtual HRESULT STDMETHODCALLTYPE unused_put_IsWebMessageEnabled() = 0;                // 6
    virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultScriptDialogsEnabled() = 0;     // 7
    // With this setter left as a placeholder, script dialogs keep their default, which is on.
    // CloseGuard relies on that: its "Leave site?" question is one of these dialogs. Code that
    // starts to use this slot has to consider closing as well.
    virtual HRESULT STDMETHODCALLTYPE unused_put_AreDefaultScriptDialogsEnabled() = 0;     // 8
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsStatusBarEnabled() = 0;                 // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;              // 10
    virtual HRESULT STDMETHODCALLTYPE unused_get_AreDevToolsEnabled() = 0;                 // 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;              // 12
    virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultContextMenusEnabled() = 0;      // 13
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;   // 14
    virtual HRESULT STDMETHODCALLTYPE unused_get_AreHostObjectsAllowed() = 0;              // 15
    virtual HRESULT STDMETHODCALLTYPE unused_put_AreHostObjectsAllowed() = 0;              // 16
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsZoomControlEnabled() = 0;               // 17
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;            // 18
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsBuiltInErrorPageEnabled() = 0;          // 19
    virtual HRESULT STDMETHODCALLTYPE unused_put_IsBuiltInErrorPageEnabled() = 0;          // 20
};

struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    // The base holds 18 methods in slots 3 to 20, so the user agent pair lands on 21 and 22. Reach
    // this interface with ComPtr::as on the settings object and check for an empty result before
    // setting the user agent.
    static constexpr GUID iid = {0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_UserAgent() = 0;            // 21
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR userAgent) = 0;  // 22
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    static constexpr GUID iid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
    // The address of the document that posted the message, as the engine
    // records it (CoTaskMemFree).
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;              // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_WebMessageAsJson() = 0;           // 4
    // This succeeds only when the page posted a string. For an object or a number it returns an
    // error, so the HRESULT must be checked before the value is used. The string is released with
    // CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;  // 5
};

struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    static constexpr GUID iid = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_Uri() = 0;          // 3
    virtual HRESULT STDMETHODCALLTYPE unused_put_NewWindow() = 0;    // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_NewWindow() = 0;    // 5
    // Setting TRUE without supplying a new window suppresses the popup. The requested address is
    // not opened elsewhere by this alone.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

struct ICoreWebView2WebResourceRequest : IUnknown {
    static constexpr GUID iid = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
    // Declaring only the first method is enough, because the object and its vtable belong to the
    // runtime. Slots after the last used one can be left out; slots before it cannot.
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
};

// Only created and handed back to the runtime; no method is called on it.
struct ICoreWebView2WebResourceResponse : IUnknown {
    // Even without methods the type has to be complete: ComPtr calls Release on it in its
    // destructor, and put_Response and CreateWebResourceResponse pass pointers to it.
    static constexpr GUID iid = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    static constexpr GUID iid = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;     // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_Response() = 0;                                      // 4
    // Supplying a response answers the request without going to the network; leaving it unset lets
    // the request continue normally. The runtime takes its own reference, so the caller still
    // releases the one it got from CreateWebResourceResponse.
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;  // 5
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    static constexpr GUID iid = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
    // BOOL is a 32-bit integer, so the out-parameter needs a BOOL variable; a C++ bool is too
    // small for what the runtime writes.
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;                             // 3
    // The status explains a navigation whose IsSuccess is false. Read IsSuccess first, since this
    // value alone does not decide the outcome.
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) = 0;                             // 5
};

// Runtimes from SDK 1.0.2210 on; older ones answer E_NOINTERFACE.
struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
    static constexpr GUID iid = {0xfdf8b738, 0xee1e, 0x4db2, {0xa3, 0x29, 0x8d, 0x7d, 0x7b, 0x74, 0xd7, 0x92}};
    // A navigation that got no HTTP response, for example because the host name could not be
    // resolved, has no real status code and yields 0. Treat 0 as "no answer" and not as a server
    // status.
    virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) = 0;  // 6
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    static constexpr GUID iid = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;              // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;      // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsRedirected() = 0;         // 5
    virtual HRESULT STDMETHODCALLTYPE unused_get_RequestHeaders() = 0;       // 6
    virtual HRESULT STDMETHODCALLTYPE unused_get_Cancel() = 0;               // 7
    virtual HRESULT STDMETHODCALLTYPE unused_put_Cancel() = 0;               // 8
    // Redirects keep the id of the navigation they belong to, so NavigationStarting can fire
    // several times with one id. Code that counts navigations must compare ids and not count
    // events.
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) = 0;    // 9
};

struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
    static constexpr GUID iid = {0x0c8a1275, 0x9b6b, 0x4901, {0x87, 0xad, 0x70, 0xdf, 0x25, 0xba, 0xfa, 0x6e}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_IsErrorPage() = 0;          // 3
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(uint64_t* id) = 0;    // 4
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    static constexpr GUID iid = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
    // The runtime may write a kind that the enum does not name. Only this one method is declared,
    // so the kind is the only detail available to a handler.
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // 3
};

// --- Interfaces this backend implements --------------------------------------

struct ICoreWebView2EnvironmentOptions : IUnknown {
    // Here the runtime is the caller, so every slot of the interface needs a real signature and an
    // implementation; a placeholder would be called with arguments it does not declare. All eight
    // methods are pure, so a class derived through ComObject cannot be instantiated until each is
    // written. co_task_copy produces what the string getters must return.
    static constexpr GUID iid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
    // String getters hand out CoTaskMemAlloc copies (nullptr when unset).
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;              // 3
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;              // 4
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                                // 5
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                                // 6
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;          // 7
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;          // 8
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;    // 9
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;     // 10
};

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr GUID iid = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    // Check errorCode before touching the environment, which is only usable on success. With
    // Callback, the template arguments after the interface must repeat these parameter types
    // exactly; its Invoke is marked override, so a mismatch fails to compile.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) = 0;  // 3
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    // The controller is borrowed for the duration of the call. To keep it, use ComPtr::retain,
    // which raises the count, for example from 1 to 2, so that it survives the runtime's own
    // Release. ComPtr::adopt would claim the runtime's reference and release it a second time.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) = 0;  // 3
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    // The id identifies the script for later removal through slot 28 of ICoreWebView2, which is a
    // placeholder here. What matters to a caller is the errorCode and the moment of the call: from
    // then on new documents get the script.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR id) = 0;  // 3
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    static constexpr GUID iid = {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
    // The result is JSON, so a script that evaluates to the string abc arrives as "abc" with its
    // quotes, and undefined arrives as null in text form. The text is borrowed: copy it to keep
    // it, and do not free it.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR resultObjectAsJson) = 0;  // 3
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    static constexpr GUID iid = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    static constexpr GUID iid = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
    // The response has to be set before Invoke returns. The argument type in this header ends at
    // slot 5 and offers no deferral, so the answer cannot be postponed to a later callback.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    // This is also called for navigations that failed or were cancelled, so a handler has to read
    // the success flag from args before it treats the page as loaded.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;  // 3
};

struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    static constexpr GUID iid = {0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;  // 3
};

// Only handed to our handler; nothing is read from it.
struct ICoreWebView2BrowserProcessExitedEventArgs : IUnknown {
    static constexpr GUID iid = {0x1f00663f, 0xaf8c, 0x4782, {0x9c, 0xdd, 0xdd, 0x01, 0xc5, 0x2e, 0x34, 0xcb}};
    virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessExitKind() = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;        // 4
};

struct ICoreWebView2BrowserProcessExitedEventHandler : IUnknown {
    static constexpr GUID iid = {0xfa504257, 0xa216, 0x4911, {0xa8, 0x60, 0xfe, 0x88, 0x25, 0x71, 0x28, 0x61}};
    // The sender is the environment, in contrast to the page events, whose sender is the view.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender,
                                             ICoreWebView2BrowserProcessExitedEventArgs* args) = 0;  // 3
};

// The event's arguments are a plain IUnknown.
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler : IUnknown {
    static constexpr GUID iid = {0xe45d98b1, 0xafef, 0x45be, {0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73}};
    // Since args has no members of interest, the handler gets the new state by calling
    // get_ContainsFullScreenElement on the sender.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;  // 3
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    static constexpr GUID iid = {0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}};
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) = 0;  // 3
    // This is a Windows VK_ code for the key alone. Whether Ctrl or Shift is held is not part of
    // it, so a handler for a combination has to query the modifier keys itself, for instance with
    // GetKeyState.
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;                          // 4
    virtual HRESULT STDMETHODCALLTYPE unused_get_KeyEventLParam() = 0;                        // 5
    virtual HRESULT STDMETHODCALLTYPE unused_get_PhysicalKeyStatus() = 0;                     // 6
    virtual HRESULT STDMETHODCALLTYPE unused_get_Handled() = 0;                               // 7
    // TRUE stops the key from going on to the page and to the browser's built-in shortcut. Set it
    // only for the combinations the host really consumes; otherwise typing or shortcuts in the
    // page stop working.
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;                          // 8
};

struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    static constexpr GUID iid = {0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
    // The runtime waits for this call to return before it goes on with the key, because it needs
    // the Handled flag. Long work belongs in a message posted to the window, not in the handler
    // itself.
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;  // 3
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;  // 3
};

}  // namespace vireo::wv2
