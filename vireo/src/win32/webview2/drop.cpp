// Drops from other programs never reach the page: each of the view's
// in-process child windows gets a drop target that answers "no effect".
// The windows are subclassed so that children they create later get it too
// and the registration is revoked when a window goes away.
#include "drop.hpp"

#include <commctrl.h>
#include <ole2.h>

namespace vireo::wv2 {
namespace {

constexpr GUID kIidIUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidIDropTarget = {0x00000122, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr UINT_PTR kSubclassId = 0x56697265;  // any value unique to this file
// Marks a window that already has our target (mingw's comctl32 import
// library lacks GetWindowSubclass).
constexpr const wchar_t* kAdoptedProperty = L"vireo.refuse-drops";

// One static instance serves every window, so reference counting is moot.
class RefuseDrops final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualGUID(iid, kIidIUnknown) || IsEqualGUID(iid, kIidIDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return refuse(effect); }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return refuse(effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return refuse(effect); }

private:
    static HRESULT refuse(DWORD* effect) {
        if (effect != nullptr) *effect = DROPEFFECT_NONE;
        return S_OK;
    }
};

RefuseDrops& refuse_target() {
    static RefuseDrops target;
    return target;
}

void adopt(HWND window);

BOOL CALLBACK adopt_child(HWND child, LPARAM) {
    adopt(child);
    return TRUE;
}

LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_PARENTNOTIFY:
        if (LOWORD(wparam) == WM_CREATE) {
            auto child = reinterpret_cast<HWND>(lparam);
            adopt(child);
            EnumChildWindows(child, adopt_child, 0);
        }
        break;
    case WM_NCDESTROY:
        RevokeDragDrop(window);
        RemovePropW(window, kAdoptedProperty);
        RemoveWindowSubclass(window, subclass_proc, kSubclassId);
        break;
    default: break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

void adopt(HWND window) {
    // Only windows of this thread can be subclassed or given a drop target.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return;
    if (GetPropW(window, kAdoptedProperty) != nullptr) return;
    RevokeDragDrop(window);
    RegisterDragDrop(window, &refuse_target());
    SetWindowSubclass(window, subclass_proc, kSubclassId, 0);
    SetPropW(window, kAdoptedProperty, reinterpret_cast<HANDLE>(1));
}

}  // namespace

void refuse_external_drops(HWND parent) { EnumChildWindows(parent, adopt_child, 0); }

}  // namespace vireo::wv2
