// The WebView2 interface declarations against WebView2.idl (SDK 1.0.1343.22):
// every slot the backend calls or implements must sit at the IDL's index,
// and every interface id must match the IDL's uuid. Runs on Linux with
// stand-ins for the few Win32 types the declarations use.
#ifndef _WIN32
#include <cstdint>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using UINT = unsigned int;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using HWND = struct HWND__*;
// Neither test reads a RECT or calls a method that takes one. A slot depends on the order of
// virtual functions and not on their parameter types, so it doesn't matter that long is 64 bits on
// 64-bit Linux and 32 on Windows.
struct RECT {
    long left, top, right, bottom;
};
// Sixteen bytes as on Windows: 4 + 2 + 2 + 8. The fixed-width types matter, because the Windows
// header spells Data1 as unsigned long, which would be 64 bits on 64-bit Linux. The field names
// must stay as they are: guid_text() reads them by name, and on Windows it reads the system's own
// GUID.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
#define STDMETHODCALLTYPE
// The order of these three functions is what the tests rest on: they take slots 0, 1 and 2, so an
// interface deriving directly from IUnknown has its first own method at slot 3. Add nothing
// virtual here, not even a destructor. In the Itanium ABI a virtual destructor takes two vtable
// entries; declared after Release it would fill slots 3 and 4 and push that first method to 5.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
// Has just the three inherited methods. No row below asks for a slot of IStream, so its own
// methods need no place here; the type only has to exist under this name and convert to IUnknown.
struct IStream : IUnknown {};
#endif

#include "win32/webview2/declarations.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::wv2;

// The vtable index a virtual member function pointer refers to. In the
// Itanium C++ ABI (g++ on Linux and mingw alike) such a pointer holds
// 1 + the slot's byte offset in the vtable; -1 for anything else.
template <class T, class F>
std::ptrdiff_t slot(F T::*method) {
    // Mirrors how the Itanium ABI stores a pointer to member function: two words, the first either
    // a function's address or the encoded vtable offset, the second an adjustment to `this`. The
    // code below relies on the form used on x86, where the low bit of the first word tells the two
    // apart.
    struct Repr {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    // Stops the build under an ABI with another layout, where the bytes would be misread. MSVC,
    // for one, stores a member pointer of a single-inheritance class as one word, 8 bytes on x64
    // against the 16 of Repr.
    static_assert(sizeof(method) == sizeof(Repr));
    Repr repr;
    // The language has no cast from a member pointer to a struct or an integer, and reading it
    // through a Repr pointer would break the aliasing rules, so the bytes are copied. This also
    // fills the whole of repr, which is left uninitialised above.
    std::memcpy(&repr, &method, sizeof repr);
    // An even word is the plain address of a non-virtual function. As no expected index is
    // negative, -1 never matches one, so a method that lost its `virtual` fails its row instead of
    // passing by chance.
    if ((repr.ptr & 1) == 0) return -1;
    // Slot 3 with 8-byte pointers: the byte offset is 24, the stored word 25, and (25 - 1) / 8
    // gives 3. Slot 0 is stored as 1 and gives 0, so it stays distinct from a null pointer.
    // Dividing by the pointer size keeps the result the same on 32-bit targets, where slot 3 is
    // stored as 13.
    return static_cast<std::ptrdiff_t>((repr.ptr - 1) / sizeof(void*));
}

// One row of the slot table. The method's name serves only the failure message; nothing ties it to
// the pointer passed to slot() beside it, so the two must be kept in step by hand.
struct Slot {
    const char* method;
    // Computed by slot() from the declarations being tested; -1 if the method is not virtual
    // there.
    std::ptrdiff_t declared;
    std::ptrdiff_t idl;  // IUnknown's three slots first, then the IDL's order
};

// COM calls a method by its vtable index alone, so a declaration in the wrong place compiles and
// then runs a different function with the wrong arguments. Only the position is compared here, not
// parameters or return types. Indexes run on through inheritance:
// ICoreWebView2NavigationCompletedEventArgs ends its listed methods at 5, and the method its Args2
// successor adds sits at 6. A change to a base interface therefore moves the slots of those
// derived from it.
TEST(WebView2Vtable, EveryUsedMethodSitsAtItsIdlSlot) {
    // The expected numbers are written out by hand from the IDL; taking them from the declarations
    // would make the check compare a thing with itself. Methods without a row still occupy their
    // slots, so gaps between the numbers are normal and the rows need no order. If a method
    // declared before ICoreWebView2::Navigate were dropped, Navigate would report 4 against 5 and
    // the later methods of that interface would also be one short.
    const std::vector<Slot> slots = {
        // (QueryInterface is overloaded in the Windows headers; its slot 0
        // follows from these two.)
        {"IUnknown::AddRef", slot(&IUnknown::AddRef), 1},
        {"IUnknown::Release", slot(&IUnknown::Release), 2},

        {"ICoreWebView2Environment::CreateCoreWebView2Controller",
         slot(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3},
        {"ICoreWebView2Environment::CreateWebResourceResponse",
         slot(&ICoreWebView2Environment::CreateWebResourceResponse), 4},

        {"ICoreWebView2Controller::put_IsVisible", slot(&ICoreWebView2Controller::put_IsVisible), 4},
        {"ICoreWebView2Controller::put_Bounds", slot(&ICoreWebView2Controller::put_Bounds), 6},
        {"ICoreWebView2Controller::MoveFocus", slot(&ICoreWebView2Controller::MoveFocus), 12},
        {"ICoreWebView2Controller::NotifyParentWindowPositionChanged",
         slot(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23},
        {"ICoreWebView2Controller::Close", slot(&ICoreWebView2Controller::Close), 24},
        {"ICoreWebView2Controller::get_CoreWebView2", slot(&ICoreWebView2Controller::get_CoreWebView2), 25},
        {"ICoreWebView2Controller4::put_AllowExternalDrop", slot(&ICoreWebView2Controller4::put_AllowExternalDrop), 37},

        {"ICoreWebView2::get_Settings", slot(&ICoreWebView2::get_Settings), 3},
        {"ICoreWebView2::Navigate", slot(&ICoreWebView2::Navigate), 5},
        {"ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
         slot(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27},
        {"ICoreWebView2::ExecuteScript", slot(&ICoreWebView2::ExecuteScript), 29},
        {"ICoreWebView2::PostWebMessageAsJson", slot(&ICoreWebView2::PostWebMessageAsJson), 32},
        {"ICoreWebView2::add_WebMessageReceived", slot(&ICoreWebView2::add_WebMessageReceived), 34},
        {"ICoreWebView2::add_NewWindowRequested", slot(&ICoreWebView2::add_NewWindowRequested), 44},
        {"ICoreWebView2::add_WebResourceRequested", slot(&ICoreWebView2::add_WebResourceRequested), 55},
        {"ICoreWebView2::AddWebResourceRequestedFilter", slot(&ICoreWebView2::AddWebResourceRequestedFilter), 57},
        {"ICoreWebView2::add_ProcessFailed", slot(&ICoreWebView2::add_ProcessFailed), 25},
        {"ICoreWebView2::get_Source", slot(&ICoreWebView2::get_Source), 4},
        {"ICoreWebView2::OpenDevToolsWindow", slot(&ICoreWebView2::OpenDevToolsWindow), 51},
        {"ICoreWebView2::NavigateToString", slot(&ICoreWebView2::NavigateToString), 6},
        {"ICoreWebView2::add_NavigationCompleted", slot(&ICoreWebView2::add_NavigationCompleted), 15},
        {"ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess",
         slot(&ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess), 3},
        {"ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus",
         slot(&ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus), 4},
        {"ICoreWebView2NavigationCompletedEventHandler::Invoke",
         slot(&ICoreWebView2NavigationCompletedEventHandler::Invoke), 3},
        {"ICoreWebView2::Reload", slot(&ICoreWebView2::Reload), 31},
        {"ICoreWebView2::add_NavigationStarting", slot(&ICoreWebView2::add_NavigationStarting), 7},
        {"ICoreWebView2::add_ContentLoading", slot(&ICoreWebView2::add_ContentLoading), 9},
        {"ICoreWebView2Environment5::add_BrowserProcessExited",
         slot(&ICoreWebView2Environment5::add_BrowserProcessExited), 12},
        {"ICoreWebView2BrowserProcessExitedEventHandler::Invoke",
         slot(&ICoreWebView2BrowserProcessExitedEventHandler::Invoke), 3},
        {"ICoreWebView2::add_ContainsFullScreenElementChanged",
         slot(&ICoreWebView2::add_ContainsFullScreenElementChanged), 52},
        {"ICoreWebView2::get_ContainsFullScreenElement", slot(&ICoreWebView2::get_ContainsFullScreenElement), 54},
        {"ICoreWebView2ContainsFullScreenElementChangedEventHandler::Invoke",
         slot(&ICoreWebView2ContainsFullScreenElementChangedEventHandler::Invoke), 3},
        {"ICoreWebView2NavigationCompletedEventArgs::get_NavigationId",
         slot(&ICoreWebView2NavigationCompletedEventArgs::get_NavigationId), 5},
        {"ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode",
         slot(&ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode), 6},
        {"ICoreWebView2NavigationStartingEventArgs::get_Uri", slot(&ICoreWebView2NavigationStartingEventArgs::get_Uri),
         3},
        {"ICoreWebView2NavigationStartingEventArgs::get_NavigationId",
         slot(&ICoreWebView2NavigationStartingEventArgs::get_NavigationId), 9},
        {"ICoreWebView2ContentLoadingEventArgs::get_NavigationId",
         slot(&ICoreWebView2ContentLoadingEventArgs::get_NavigationId), 4},
        {"ICoreWebView2NavigationStartingEventHandler::Invoke",
         slot(&ICoreWebView2NavigationStartingEventHandler::Invoke), 3},
        {"ICoreWebView2ContentLoadingEventHandler::Invoke", slot(&ICoreWebView2ContentLoadingEventHandler::Invoke), 3},
        // 3 + the 120 methods of ICoreWebView2 .. ICoreWebView2_21.
        {"ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds",
         slot(&ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds), 123},
        {"ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind",
         slot(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3},
        {"ICoreWebView2ProcessFailedEventHandler::Invoke", slot(&ICoreWebView2ProcessFailedEventHandler::Invoke), 3},
        {"ICoreWebView2Controller::add_AcceleratorKeyPressed",
         slot(&ICoreWebView2Controller::add_AcceleratorKeyPressed), 19},
        {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind",
         slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind), 3},
        {"ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey",
         slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey), 4},
        {"ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled",
         slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled), 8},
        {"ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke",
         slot(&ICoreWebView2AcceleratorKeyPressedEventHandler::Invoke), 3},

        {"ICoreWebView2Settings::put_IsScriptEnabled", slot(&ICoreWebView2Settings::put_IsScriptEnabled), 4},
        {"ICoreWebView2Settings::put_IsStatusBarEnabled", slot(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10},
        {"ICoreWebView2Settings::put_AreDevToolsEnabled", slot(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12},
        {"ICoreWebView2Settings::put_AreDefaultContextMenusEnabled",
         slot(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14},
        {"ICoreWebView2Settings::put_IsZoomControlEnabled", slot(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18},
        {"ICoreWebView2Settings2::put_UserAgent", slot(&ICoreWebView2Settings2::put_UserAgent), 22},

        {"ICoreWebView2WebMessageReceivedEventArgs::get_Source",
         slot(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3},
        {"ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString",
         slot(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5},
        {"ICoreWebView2NewWindowRequestedEventArgs::put_Handled",
         slot(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6},
        {"ICoreWebView2WebResourceRequestedEventArgs::get_Request",
         slot(&ICoreWebView2WebResourceRequestedEventArgs::get_Request), 3},
        {"ICoreWebView2WebResourceRequestedEventArgs::put_Response",
         slot(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5},
        {"ICoreWebView2WebResourceRequest::get_Uri", slot(&ICoreWebView2WebResourceRequest::get_Uri), 3},

        // Implemented here, called by the runtime.
        {"ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments",
         slot(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments), 3},
        {"ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments",
         slot(&ICoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments), 4},
        {"ICoreWebView2EnvironmentOptions::get_Language", slot(&ICoreWebView2EnvironmentOptions::get_Language), 5},
        {"ICoreWebView2EnvironmentOptions::put_Language", slot(&ICoreWebView2EnvironmentOptions::put_Language), 6},
        {"ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion",
         slot(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion), 7},
        {"ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion",
         slot(&ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion), 8},
        {"ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount",
         slot(&ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount), 9},
        {"ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount",
         slot(&ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount), 10},
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke",
         slot(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke",
         slot(&ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::Invoke), 3},
        {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke",
         slot(&ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::Invoke), 3},
        {"ICoreWebView2ExecuteScriptCompletedHandler::Invoke",
         slot(&ICoreWebView2ExecuteScriptCompletedHandler::Invoke), 3},
        {"ICoreWebView2WebMessageReceivedEventHandler::Invoke",
         slot(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3},
        {"ICoreWebView2NewWindowRequestedEventHandler::Invoke",
         slot(&ICoreWebView2NewWindowRequestedEventHandler::Invoke), 3},
        {"ICoreWebView2WebResourceRequestedEventHandler::Invoke",
         slot(&ICoreWebView2WebResourceRequestedEventHandler::Invoke), 3},
    };
    // EXPECT and not ASSERT, so one run lists every misplaced method. The lowest failing index of
    // an interface then shows where its order first goes wrong.
    for (const Slot& s : slots) EXPECT_EQ(s.declared, s.idl) << s.method;
}

// Writes an id in the form the uuid strings below use: lower-case hex, grouped 8-4-4-4-12, without
// braces. The first three fields are printed as numbers and the last eight bytes one by one in
// order, so the result does not depend on the machine's byte order. For instance Data1 =
// 0x4d00c0d1, Data2 = 0x9434, Data3 = 0x4eb6 and Data4 starting 0x80, 0x78 give
// "4d00c0d1-9434-4eb6-8078-...".
std::string guid_text(const GUID& g) {
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    // The cast makes Data1 match %x on Windows too, where it is an unsigned long; the narrower
    // fields are promoted to int when passed. The zero padding keeps each group at full width:
    // without it 0x0c8a1275 would lose its leading 0 and no longer equal the IDL's text.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<unsigned>(g.Data1),
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    // Builds the returned string from a copy of the characters, so nothing refers to the local
    // buffer afterwards.
    return text;
}

// QueryInterface finds an interface by its id, so a mistyped digit makes the request fail or names
// some other interface. This is independent of the slot test: an interface can have the right id
// and misplaced methods, or the reverse. Some interfaces, such as ICoreWebView2Controller2 and
// ICoreWebView2WebResourceResponse, have a row here and none there.
TEST(WebView2Vtable, InterfaceIdsMatchTheIdlUuids) {
    struct Case {
        const char* name;
        // Taken from the interface's own static member, the value under test.
        GUID iid;
        const char* uuid;  // as the IDL's uuid() attribute writes it
    };
    // The uuid is compared as text, character by character, so a new row needs it in lower case,
    // with hyphens and without braces.
    const std::vector<Case> cases = {
        {"ICoreWebView2", ICoreWebView2::iid, "76eceacb-0462-4d94-ac83-423a6793775e"},
        {"ICoreWebView2_22", ICoreWebView2_22::iid, "db75dfc7-a857-4632-a398-6969dde26c0a"},
        {"ICoreWebView2ProcessFailedEventArgs", ICoreWebView2ProcessFailedEventArgs::iid,
         "8155a9a4-1474-4a86-8cae-151b0fa6b8ca"},
        {"ICoreWebView2ProcessFailedEventHandler", ICoreWebView2ProcessFailedEventHandler::iid,
         "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1"},
        {"ICoreWebView2NavigationCompletedEventArgs", ICoreWebView2NavigationCompletedEventArgs::iid,
         "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1"},
        {"ICoreWebView2NavigationCompletedEventHandler", ICoreWebView2NavigationCompletedEventHandler::iid,
         "d33a35bf-1c49-4f98-93ab-006e0533fe1c"},
        {"ICoreWebView2NavigationCompletedEventArgs2", ICoreWebView2NavigationCompletedEventArgs2::iid,
         "fdf8b738-ee1e-4db2-a329-8d7d7b74d792"},
        {"ICoreWebView2NavigationStartingEventArgs", ICoreWebView2NavigationStartingEventArgs::iid,
         "5b495469-e119-438a-9b18-7604f25f2e49"},
        {"ICoreWebView2NavigationStartingEventHandler", ICoreWebView2NavigationStartingEventHandler::iid,
         "9adbe429-f36d-432b-9ddc-f8881fbd76e3"},
        {"ICoreWebView2ContentLoadingEventArgs", ICoreWebView2ContentLoadingEventArgs::iid,
         "0c8a1275-9b6b-4901-87ad-70df25bafa6e"},
        {"ICoreWebView2ContentLoadingEventHandler", ICoreWebView2ContentLoadingEventHandler::iid,
         "364471e7-f2be-4910-bdba-d72077d51c4b"},
        {"ICoreWebView2ContainsFullScreenElementChangedEventHandler",
         ICoreWebView2ContainsFullScreenElementChangedEventHandler::iid, "e45d98b1-afef-45be-8baf-6c7728867f73"},
        {"ICoreWebView2Environment5", ICoreWebView2Environment5::iid, "319e423d-e0d7-4b8d-9254-ae9475de9b17"},
        {"ICoreWebView2BrowserProcessExitedEventHandler", ICoreWebView2BrowserProcessExitedEventHandler::iid,
         "fa504257-a216-4911-a860-fe8825712861"},
        {"ICoreWebView2BrowserProcessExitedEventArgs", ICoreWebView2BrowserProcessExitedEventArgs::iid,
         "1f00663f-af8c-4782-9cdd-dd01c52e34cb"},
        {"ICoreWebView2Environment", ICoreWebView2Environment::iid, "b96d755e-0319-4e92-a296-23436f46a1fc"},
        {"ICoreWebView2Controller", ICoreWebView2Controller::iid, "4d00c0d1-9434-4eb6-8078-8697a560334f"},
        {"ICoreWebView2AcceleratorKeyPressedEventArgs", ICoreWebView2AcceleratorKeyPressedEventArgs::iid,
         "9f760f8a-fb79-42be-9990-7b56900fa9c7"},
        {"ICoreWebView2AcceleratorKeyPressedEventHandler", ICoreWebView2AcceleratorKeyPressedEventHandler::iid,
         "b29c7e28-fa79-41a8-8e44-65811c76dcb2"},
        {"ICoreWebView2Controller2", ICoreWebView2Controller2::iid, "c979903e-d4ca-4228-92eb-47ee3fa96eab"},
        {"ICoreWebView2Controller3", ICoreWebView2Controller3::iid, "f9614724-5d2b-41dc-aef7-73d62b51543b"},
        {"ICoreWebView2Controller4", ICoreWebView2Controller4::iid, "97d418d5-a426-4e49-a151-e1a10f327d9e"},
        {"ICoreWebView2Settings", ICoreWebView2Settings::iid, "e562e4f0-d7fa-43ac-8d71-c05150499f00"},
        {"ICoreWebView2Settings2", ICoreWebView2Settings2::iid, "ee9a0f68-f46c-4e32-ac23-ef8cac224d2a"},
        {"ICoreWebView2WebMessageReceivedEventArgs", ICoreWebView2WebMessageReceivedEventArgs::iid,
         "0f99a40c-e962-4207-9e92-e3d542eff849"},
        {"ICoreWebView2NewWindowRequestedEventArgs", ICoreWebView2NewWindowRequestedEventArgs::iid,
         "34acb11c-fc37-4418-9132-f9c21d1eafb9"},
        {"ICoreWebView2WebResourceRequest", ICoreWebView2WebResourceRequest::iid,
         "97055cd4-512c-4264-8b5f-e3f446cea6a5"},
        {"ICoreWebView2WebResourceResponse", ICoreWebView2WebResourceResponse::iid,
         "aafcc94f-fa27-48fd-97df-830ef75aaec9"},
        {"ICoreWebView2WebResourceRequestedEventArgs", ICoreWebView2WebResourceRequestedEventArgs::iid,
         "453e667f-12c7-49d4-be6d-ddbe7956f57a"},
        {"ICoreWebView2EnvironmentOptions", ICoreWebView2EnvironmentOptions::iid,
         "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5"},
        {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid, "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d"},
        {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid, "6c4819f3-c9b7-4260-8127-c9f5bde7f68c"},
        {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
         ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid, "b99369f3-9b11-47b5-bc6f-8e7895fcea17"},
        {"ICoreWebView2ExecuteScriptCompletedHandler", ICoreWebView2ExecuteScriptCompletedHandler::iid,
         "49511172-cc67-4bca-9923-137112f4c4cc"},
        {"ICoreWebView2WebMessageReceivedEventHandler", ICoreWebView2WebMessageReceivedEventHandler::iid,
         "57213f19-00e6-49fa-8e07-898ea01ecbd2"},
        {"ICoreWebView2NewWindowRequestedEventHandler", ICoreWebView2NewWindowRequestedEventHandler::iid,
         "d4c185fe-c81c-4989-97af-2d3fa7ab5651"},
        {"ICoreWebView2WebResourceRequestedEventHandler", ICoreWebView2WebResourceRequestedEventHandler::iid,
         "ab00b74c-15f1-4646-80e8-e76341d25d71"},
    };
    // Comparing text and not the raw struct lets a failure print both ids in the form the IDL
    // uses. guid_text() returns a std::string, so the comparison is of contents, not of pointers.
    for (const Case& c : cases) EXPECT_EQ(guid_text(c.iid), c.uuid) << c.name;
}

}  // namespace
